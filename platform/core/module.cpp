// Modules: the program, the layer standing for the system's own libraries,
// our shared libraries loaded by name or path, the language bundles and the
// Office library, which the layer has built in.
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core.h"
#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/office/office_module.h"
#include "platform/resources/bundle_format.h"
#include "platform/resources/module_resources.h"

using qvplatform::FailWith;
using qvplatform::WString;
using qvplatform::WStringView;

namespace {

// A bundle is a language library: resources only, no code. The Office
// module answers from the layer's own table of entry points; it loads no
// file, so nothing placed under its name is ever run.
enum class ModuleKind { Program, Layer, Library, Bundle, Office };

struct Module {
    ModuleKind kind;
    void* handle;      // dlopen handle
    std::string path;  // Linux path of the file
    WString fileName;  // the name it was asked for, for GetModuleHandleW
    int references;
    std::vector<qvplatform::resources::BundleEntry> resources; // bundles only
    std::string missingExport; // Office module under a test fault only
};

// The names of the system's libraries that the layer answers for.
constexpr const char16_t* kLayerNames[] = {
    u"kernel32", u"user32", u"gdi32", u"ntdll", u"advapi32", u"shell32", u"shlwapi",
    u"ole32", u"oleaut32", u"comctl32", u"comdlg32", u"uxtheme", u"gdiplus", u"winspool",
    u"wininet", u"winhttp", u"urlmon", u"hhctrl", u"mpr", u"version", u"dwmapi",
    u"msimg32", u"riched20", u"msftedit", u"imm32", u"winmm", u"shcore", u"userenv"};

std::mutex g_modulesMutex;
// Module records live until the process ends (also while other modules'
// exit code still asks for them), so the list is never destroyed.
std::vector<Module*>& g_modules = *new std::vector<Module*>;

// Base name without folder and without a ".dll" ending (or the ".ocx" of a
// control library), for comparisons.
WString StemOf(WStringView name)
{
    const size_t slash = name.find_last_of(u"\\/");
    if (slash != WStringView::npos) name.remove_prefix(slash + 1);
    if (name.size() > 4 && (qvplatform::EqualsIgnoreCase(name.substr(name.size() - 4), u".dll") ||
                            qvplatform::EqualsIgnoreCase(name.substr(name.size() - 4), u".ocx"))) {
        name.remove_suffix(4);
    }
    return WString(name);
}

bool IsLayerName(WStringView name)
{
    const WString stem = StemOf(name);
    for (const char16_t* layerName : kLayerNames) {
        if (qvplatform::EqualsIgnoreCase(stem, layerName)) return true;
    }
    return false;
}

std::string LayerPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetModuleHandleW), &info) && info.dli_fname) {
        return info.dli_fname;
    }
    return {};
}

// The first two modules exist from the first call on.
void EnsureBuiltInModules()
{
    if (!g_modules.empty()) return;
    g_modules.push_back(new Module{ModuleKind::Program, dlopen(nullptr, RTLD_NOW), {}, {}, 1, {}, {}});
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) g_modules[0]->path.assign(exe, static_cast<size_t>(n));
    const std::string layer = LayerPath();
    g_modules.push_back(new Module{ModuleKind::Layer,
                                   dlopen(layer.c_str(), RTLD_NOW | RTLD_NOLOAD), layer, {}, 1, {}, {}});
}

Module* ProgramModule() { return g_modules[0]; }
Module* LayerModule() { return g_modules[1]; }

Module* FindModule(HMODULE handle)
{
    for (Module* module : g_modules) {
        if (reinterpret_cast<HMODULE>(module) == handle) return module;
    }
    return nullptr;
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The files a library name may stand for, in search order.
std::vector<std::string> Candidates(WStringView name)
{
    std::vector<std::string> folders;
    std::string file;
    const std::string linuxPath = qvplatform::ToLinuxPath(name);
    const size_t slash = linuxPath.rfind('/');
    if (slash != std::string::npos) {
        folders.push_back(linuxPath.substr(0, slash));
        // A relative folder ("lang/...") also stands beside the program.
        if (!linuxPath.starts_with('/')) {
            folders.push_back(qvplatform::ProgramFolder() + "/" + linuxPath.substr(0, slash));
        }
        file = linuxPath.substr(slash + 1);
    } else {
        folders.push_back(qvplatform::ProgramFolder());
        const std::string layer = LayerPath();
        const size_t layerSlash = layer.rfind('/');
        if (layerSlash != std::string::npos) folders.push_back(layer.substr(0, layerSlash));
        file = linuxPath;
    }
    std::vector<std::string> names{file};
    if (file.size() > 4 && (file.ends_with(".dll") || file.ends_with(".DLL"))) {
        const std::string stem = file.substr(0, file.size() - 4);
        names.push_back("lib" + stem + ".so");
        names.push_back(stem + ".so");
    }
    std::vector<std::string> out;
    for (const std::string& folder : folders) {
        for (const std::string& candidate : names) {
            out.push_back((folder.empty() ? std::string("/") : folder + "/") + candidate);
        }
    }
    return out;
}

// Answers the symbol only when it lies inside the module's own file, so that
// a module never hands out what its dependencies define.
FARPROC OwnSymbol(const Module& module, const char* name)
{
    if (!module.handle) return nullptr;
    void* symbol = dlsym(module.handle, name);
    if (!symbol) return nullptr;
    Dl_info info{};
    if (!dladdr(symbol, &info) || !info.dli_fname) return nullptr;
    void* own = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    const bool inside = own == module.handle ||
                        (module.kind == ModuleKind::Program && info.dli_fname == module.path);
    if (own) dlclose(own);
    return inside ? reinterpret_cast<FARPROC>(symbol) : nullptr;
}

// Called with g_modulesMutex held.
HMODULE LoadBundle(const std::string& path, WStringView wanted)
{
    for (Module* module : g_modules) {
        if (module->kind == ModuleKind::Bundle && module->path == path) {
            ++module->references;
            return reinterpret_cast<HMODULE>(module);
        }
    }
    std::vector<qvplatform::resources::BundleEntry> entries;
    if (!qvplatform::resources::ReadBundleFile(path, entries)) {
        return FailWith(ERROR_BAD_FORMAT, HMODULE{nullptr});
    }
    g_modules.push_back(new Module{ModuleKind::Bundle, nullptr, path, WString(wanted), 1,
                                   std::move(entries), {}});
    return reinterpret_cast<HMODULE>(g_modules.back());
}

// Called with g_modulesMutex held.
HMODULE LoadOfficeModule(WStringView wanted)
{
    std::string missing;
    const qvplatform::office::LoadFault fault = qvplatform::office::TakeLoadFault(missing);
    if (fault == qvplatform::office::LoadFault::Fail) return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
    for (Module* module : g_modules) {
        if (module->kind == ModuleKind::Office) {
            ++module->references;
            return reinterpret_cast<HMODULE>(module);
        }
    }
    const std::string path = qvplatform::ProgramFolder() + "/" + qvplatform::ToUtf8(qvplatform::office::kModuleName);
    g_modules.push_back(new Module{ModuleKind::Office, nullptr, path, WString(wanted), 1, {}, missing});
    return reinterpret_cast<HMODULE>(g_modules.back());
}

} // namespace

const std::vector<qvplatform::resources::BundleEntry>* qvplatform::resources::ModuleResources(HMODULE handle)
{
    std::lock_guard lock(g_modulesMutex);
    EnsureBuiltInModules();
    const Module* module = FindModule(handle);
    if (!module || module->kind != ModuleKind::Bundle) return nullptr;
    return &module->resources;
}

QV_EXTERN_C HMODULE WINAPI GetModuleHandleW(LPCWSTR name)
{
    std::lock_guard lock(g_modulesMutex);
    EnsureBuiltInModules();
    if (!name) return reinterpret_cast<HMODULE>(ProgramModule());
    const WStringView wanted = qvplatform::WideView(name);
    if (IsLayerName(wanted)) return reinterpret_cast<HMODULE>(LayerModule());
    const WString stem = StemOf(wanted);
    for (Module* module : g_modules) {
        if ((module->kind == ModuleKind::Library || module->kind == ModuleKind::Bundle ||
             module->kind == ModuleKind::Office) &&
            qvplatform::EqualsIgnoreCase(StemOf(module->fileName), stem)) {
            return reinterpret_cast<HMODULE>(module);
        }
    }
    return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
}

QV_EXTERN_C HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE /*reserved*/, DWORD /*flags*/)
{
    if (!name || !*name) return FailWith(ERROR_INVALID_PARAMETER, HMODULE{nullptr});
    std::lock_guard lock(g_modulesMutex);
    EnsureBuiltInModules();
    const WStringView wanted = qvplatform::WideView(name);
    if (IsLayerName(wanted)) return reinterpret_cast<HMODULE>(LayerModule());
    if (qvplatform::office::IsOfficeModuleName(wanted)) return LoadOfficeModule(wanted);

    for (const std::string& path : Candidates(wanted)) {
        if (!IsFile(path)) continue;
        if (qvplatform::resources::IsBundleFile(path)) return LoadBundle(path, wanted);
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return FailWith(ERROR_BAD_FORMAT, HMODULE{nullptr});
        for (Module* module : g_modules) {
            if (module->handle == handle) {
                dlclose(handle); // the module keeps its own reference
                ++module->references;
                return reinterpret_cast<HMODULE>(module);
            }
        }
        g_modules.push_back(new Module{ModuleKind::Library, handle, path, WString(wanted), 1, {}, {}});
        return reinterpret_cast<HMODULE>(g_modules.back());
    }
    return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
}

QV_EXTERN_C HMODULE WINAPI LoadLibraryW(LPCWSTR name)
{
    return LoadLibraryExW(name, nullptr, 0);
}

QV_EXTERN_C BOOL WINAPI FreeLibrary(HMODULE handle)
{
    std::lock_guard lock(g_modulesMutex);
    EnsureBuiltInModules();
    Module* module = FindModule(handle);
    if (!module) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (module->kind == ModuleKind::Program || module->kind == ModuleKind::Layer) return TRUE;
    if (--module->references > 0) return TRUE;
    if (module->handle) dlclose(module->handle);
    std::erase(g_modules, module);
    delete module;
    return TRUE;
}

QV_EXTERN_C FARPROC WINAPI GetProcAddress(HMODULE handle, LPCSTR name)
{
    std::lock_guard lock(g_modulesMutex);
    EnsureBuiltInModules();
    Module* module = FindModule(handle);
    if (!module) return FailWith(ERROR_INVALID_HANDLE, FARPROC{nullptr});
    // Exports by ordinal do not exist here.
    if (!name || IS_INTRESOURCE(name)) return FailWith(ERROR_PROC_NOT_FOUND, FARPROC{nullptr});
    if (module->kind == ModuleKind::Office) {
        FARPROC entry = module->missingExport == name ? nullptr : qvplatform::office::FindEntryPoint(name);
        return entry ? entry : FailWith(ERROR_PROC_NOT_FOUND, FARPROC{nullptr});
    }
    FARPROC symbol = OwnSymbol(*module, name);
    return symbol ? symbol : FailWith(ERROR_PROC_NOT_FOUND, FARPROC{nullptr});
}

QV_EXTERN_C DWORD WINAPI GetModuleFileNameW(HMODULE handle, LPWSTR buffer, DWORD size)
{
    std::string path;
    {
        std::lock_guard lock(g_modulesMutex);
        EnsureBuiltInModules();
        Module* module = handle ? FindModule(handle) : ProgramModule();
        if (!module) return FailWith(ERROR_MOD_NOT_FOUND, DWORD{0});
        path = module->path;
    }
    const WString wide = qvplatform::FromLinuxPath(path);
    if (!buffer || size == 0) return FailWith(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    if (wide.size() < size) {
        qvplatform::CopyToBuffer(wide, buffer, size);
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(wide.size());
    }
    // Cut to the buffer, still ended by a zero.
    wide.copy(buffer, size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}
