// Files handed to the shell by drag and drop (Win32 user interface). The two
// small COM objects live only for one drag.
#include "platform/file_drag_win.h"

#include <shlobj.h>

#include <cstring>
#include <new>

namespace {

// DROPFILES followed by the paths, each ended by a zero and the list by one more.
HGLOBAL DropFilesBlock(const std::vector<std::wstring>& paths) {
    // Counted in wide characters, starting at 1 for the zero that ends the list. Paths of 3 and 5
    // characters give 1 + 4 + 6 = 11, so 22 bytes follow the header.
    size_t characters = 1;
    for (const std::wstring& path : paths) characters += path.size() + 1;
    size_t bytes = sizeof(DROPFILES) + characters * sizeof(wchar_t);
    // The zeroed memory supplies the list's closing zero, which the copy loop never writes, and
    // clears the header fields not set below.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!memory) return nullptr;
    auto* block = static_cast<unsigned char*>(GlobalLock(memory));
    if (!block) {
        GlobalFree(memory);
        return nullptr;
    }
    auto* header = reinterpret_cast<DROPFILES*>(block);
    // The offset in bytes from the start of the block to the first path.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(block + sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        std::memcpy(text, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        text += path.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

// Returns a second block with the same bytes, owned by the caller, or null. Both locks are tried
// before either is checked, so that whichever one succeeded is unlocked before the copy is freed.
HGLOBAL CopyBlock(HGLOBAL source) {
    SIZE_T size = GlobalSize(source);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    void* to = GlobalLock(copy);
    void* from = GlobalLock(source);
    if (to && from) std::memcpy(to, from, size);
    if (from) GlobalUnlock(source);
    if (to) GlobalUnlock(copy);
    if (!to || !from) {
        GlobalFree(copy);
        return nullptr;
    }
    return copy;
}

FORMATETC DropFormat() {
    return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// tymed is a set of bits: a request that lists several media passes as long as global memory is
// among them. A null format is refused.
bool IsDropFormat(const FORMATETC* format) {
    return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) &&
           format->dwAspect == DVASPECT_CONTENT;
}

// Offers one CF_HDROP block to a drop target. The object owns the block from construction on and
// frees it when the last reference goes; receivers only get copies.
class FileDropData final : public IDataObject {
   public:
    explicit FileDropData(HGLOBAL block) : block_(block) {}
    ~FileDropData() { GlobalFree(block_); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&references_);
        // The count was taken into a local first, because no member may be read once the object is
        // deleted.
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!medium) return E_POINTER;
        if (!IsDropFormat(format)) return DV_E_FORMATETC;
        // A null pUnkForRelease makes the receiver free the memory itself. Handing out block_
        // would therefore free it twice, once there and once in the destructor, and a second
        // GetData would find it gone.
        HGLOBAL copy = CopyBlock(block_);
        if (!copy) return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return IsDropFormat(format) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        if (!formats) return E_POINTER;
        *formats = nullptr;
        // Only formats to read are listed, in keeping with SetData, which takes nothing.
        if (direction != DATADIR_GET) return E_NOTIMPL;
        FORMATETC format = DropFormat();
        return SHCreateStdEnumFmtEtc(1, &format, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

   private:
    // Starts at 1: the creator holds the first reference and must call Release, with no AddRef
    // before it.
    LONG references_ = 1;
    HGLOBAL block_;
};

// The drag goes on while the left button is held, ends with a drop when it
// is let go, and is cancelled by Esc.
class FileDropSource final : public IDropSource {
   public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
            *object = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        // Tested before the button, so Esc cancels even when the button is let go at the same
        // moment.
        if (escape) return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

   private:
    LONG references_ = 1;
};

}  // namespace

// The caller must Release the result; null for an empty list or when memory runs out. The block
// passes to the object only once that exists, so a failed allocation frees it here.
IDataObject* CreateFileDropData(const std::vector<std::wstring>& paths) {
    if (paths.empty()) return nullptr;
    HGLOBAL block = DropFilesBlock(paths);
    if (!block) return nullptr;
    auto* data = new (std::nothrow) FileDropData(block);
    if (!data) GlobalFree(block);
    return data;
}

// Runs the whole drag and returns only when it has ended: the effect the drop reported, or
// DROPEFFECT_NONE when it was cancelled or could not start.
DWORD DragFilesOut(const std::vector<std::wstring>& paths) {
    // Drag and drop needs OLE on this thread; a second call only counts.
    if (FAILED(OleInitialize(nullptr))) return DROPEFFECT_NONE;
    DWORD effect = DROPEFFECT_NONE;
    IDataObject* data = CreateFileDropData(paths);
    auto* source = new (std::nothrow) FileDropSource;
    // Only copying is offered to the target. Any result but a drop resets effect, which may have
    // been written during the drag.
    if (data && source && DoDragDrop(data, source, DROPEFFECT_COPY, &effect) != DRAGDROP_S_DROP)
        effect = DROPEFFECT_NONE;
    // Both references go before OleUninitialize, which balances the successful OleInitialize
    // above. Either pointer may be null here, as one can be created when the other fails.
    if (source) source->Release();
    if (data) data->Release();
    OleUninitialize();
    return effect;
}
