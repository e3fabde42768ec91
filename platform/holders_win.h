// Owners of Win32 resources: each releases what it holds exactly once, when
// it goes out of scope, on every path (Win32 platform helpers).
#pragma once

#include <windows.h>

#include <objbase.h>
#include <unknwn.h>

// An owner of one resource value, released through Traits::Close. Movable,
// not copyable. Out() hands the address of the empty slot to a call that
// fills it (RegOpenKeyExW, CoCreateInstance).
template <typename Traits>
class Holder {
   public:
    using Value = typename Traits::Value;

    Holder() = default;
    explicit Holder(Value value) : value_(value) {}
    ~Holder() { Reset(); }
    Holder(Holder&& other) noexcept : value_(other.Release()) {}
    Holder& operator=(Holder&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    Value Get() const { return value_; }
    bool Valid() const { return Traits::Valid(value_); }
    explicit operator bool() const { return Valid(); }
    // Gives up ownership (the value now belongs to someone else).
    Value Release() {
        Value value = value_;
        value_ = Traits::None();
        return value;
    }
    void Reset(Value value = Traits::None()) {
        if (Traits::Valid(value_)) Traits::Close(value_);
        value_ = value;
    }
    Value* Out() {
        Reset();
        return &value_;
    }
    // Releases now and says whether that worked (for kinds whose release can
    // fail and must be checked, such as a file's last buffered bytes).
    bool Close() {
        Value value = Release();
        return !Traits::Valid(value) || Traits::Close(value);
    }

   private:
    Value value_ = Traits::None();
};

// A kernel handle (file, process, thread, event): null and
// INVALID_HANDLE_VALUE both mean none.
struct HandleTraits {
    using Value = HANDLE;
    static HANDLE None() { return nullptr; }
    static bool Valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE handle) { return CloseHandle(handle) != FALSE; }
};
using UniqueHandle = Holder<HandleTraits>;

// The handle of a FindFirstFileW search.
struct FindHandleTraits {
    using Value = HANDLE;
    static HANDLE None() { return INVALID_HANDLE_VALUE; }
    static bool Valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) { FindClose(handle); }
};
using FindHandle = Holder<FindHandleTraits>;

// A GDI object of any kind (font, brush, pen, bitmap).
template <typename T>
struct GdiObjectTraits {
    using Value = T;
    static T None() { return nullptr; }
    static bool Valid(T object) { return object != nullptr; }
    static void Close(T object) { DeleteObject(object); }
};
template <typename T>
using GdiObject = Holder<GdiObjectTraits<T>>;

// A device context made by CreateCompatibleDC.
struct MemoryDcTraits {
    using Value = HDC;
    static HDC None() { return nullptr; }
    static bool Valid(HDC dc) { return dc != nullptr; }
    static void Close(HDC dc) { DeleteDC(dc); }
};
using MemoryDc = Holder<MemoryDcTraits>;

// An open registry key.
struct RegistryKeyTraits {
    using Value = HKEY;
    static HKEY None() { return nullptr; }
    static bool Valid(HKEY key) { return key != nullptr; }
    static void Close(HKEY key) { RegCloseKey(key); }
};
using RegistryKey = Holder<RegistryKeyTraits>;

// Global memory, freed unless given away (SetClipboardData takes it on success).
struct GlobalMemoryTraits {
    using Value = HGLOBAL;
    static HGLOBAL None() { return nullptr; }
    static bool Valid(HGLOBAL memory) { return memory != nullptr; }
    static void Close(HGLOBAL memory) { GlobalFree(memory); }
};
using GlobalMemory = Holder<GlobalMemoryTraits>;

// An object selected into a device context; the one it replaced is selected
// back at the end.
class SelectedObject {
   public:
    SelectedObject(HDC dc, HGDIOBJ object)
        : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() {
        if (old_) SelectObject(dc_, old_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

   private:
    HDC dc_;
    HGDIOBJ old_;
};

// A window's device context from GetDC, given back with ReleaseDC.
class WindowDc {
   public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

   private:
    HWND window_;
    HDC dc_;
};

// The clipboard, open for the life of the session when Open() says so.
class ClipboardSession {
   public:
    explicit ClipboardSession(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
    ~ClipboardSession() {
        if (open_) CloseClipboard();
    }
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;
    bool Open() const { return open_; }

   private:
    bool open_;
};

// The bytes of global memory, locked for the life of the lock; null when
// the memory could not be locked.
class GlobalLockHolder {
   public:
    explicit GlobalLockHolder(HGLOBAL memory)
        : memory_(memory), bytes_(memory ? GlobalLock(memory) : nullptr) {}
    ~GlobalLockHolder() {
        if (bytes_) GlobalUnlock(memory_);
    }
    GlobalLockHolder(const GlobalLockHolder&) = delete;
    GlobalLockHolder& operator=(const GlobalLockHolder&) = delete;
    void* Bytes() const { return bytes_; }

   private:
    HGLOBAL memory_;
    void* bytes_;
};

// A COM interface pointer, released at the end.
template <typename T>
class ComPtr {
   public:
    ComPtr() = default;
    ~ComPtr() { Reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* Get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    T** Out() {
        Reset();
        return &pointer_;
    }
    void Reset() {
        if (pointer_) pointer_->Release();
        pointer_ = nullptr;
    }

   private:
    T* pointer_ = nullptr;
};

// Balances a successful CoInitializeEx; a thread already in another
// apartment mode keeps it.
class ComApartment {
   public:
    ComApartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (initialised_) CoUninitialize();
    }

   private:
    bool initialised_;
};
