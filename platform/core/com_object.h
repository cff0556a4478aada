// The reference counting and interface lookup that every COM object of the
// layer shares: an object answers IUnknown and the interfaces it lists, and
// deletes itself when its last reference goes. Dual objects reached only
// through their own interface's methods share a dispatch part too.
#pragma once

#include <atomic>

#include "platform/com.h"

namespace qvplatform {

template <typename Interface, const IID&... Iids>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (IsEqualGUID(iid, IID_IUnknown) || (IsEqualGUID(iid, Iids) || ...)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

// A dual object that offers no type information and no members by name:
// scripts cannot reach it, its callers use its interface's methods.
template <typename Interface, const IID&... Iids>
class DirectDispatchObject : public ComObject<Interface, Iids...> {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                                     EXCEPINFO*, UINT*) override
    {
        return parameters ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
    }

protected:
    DirectDispatchObject() = default;
};

} // namespace qvplatform
