// The handset's basic types and result codes, as the program uses them. Wide text is UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
// BOOL is a plain int, so a true value need not equal 1; compare with FALSE instead.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using HRESULT = std::int32_t;
using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr int MAX_PATH = 260;

// Opaque handles: the program passes them around and never looks inside.
struct HWND__;
using HWND = HWND__*;
// Each tag is a distinct incomplete type, so passing an HICON where an HWND is expected fails to
// compile.
struct HICON__;
using HICON = HICON__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
struct HDC__;
using HDC = HDC__*;
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HBITMAP = HGDIOBJ;
using HANDLE = void*;
// Not constexpr, because a reinterpret_cast cannot appear in a constant expression.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// Width is right - left, so right and bottom lie just past the last pixel.
struct RECT {
    LONG left, top, right, bottom;
};

struct POINT {
    LONG x, y;
};

class CPoint : public POINT {
  public:
    CPoint() : POINT{0, 0} {}
    CPoint(LONG px, LONG py) : POINT{px, py} {}
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    // For mouse moves, y sits in the high 16 bits and x in the low: (10, 20) gives 1310730.
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using CLSID = GUID;
using IID = GUID;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

inline constexpr HRESULT S_OK = 0;
// Not negative, so SUCCEEDED accepts it; compare with S_OK to tell the two apart.
inline constexpr HRESULT S_FALSE = 1;
// 0x80004005 exceeds the int32 range; the cast wraps it to -2147467259, and that sign is what
// FAILED tests.
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);

inline constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
