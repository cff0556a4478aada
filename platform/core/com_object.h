// The reference counting and interface lookup that every COM object of the
// layer shares: an object answers IUnknown and the interfaces it lists, and
// deletes itself when its last reference goes.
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

} // namespace qvplatform
