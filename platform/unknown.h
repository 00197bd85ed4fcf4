// The one base of the platform's objects (imaging, DirectDraw): reference counted, freed when
// the last reference is released.
#pragma once

#include "platform/types.h"

#include <atomic>

inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

class IUnknown {
  public:
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;

  protected:
    virtual ~IUnknown() = default;
};

// Inside platform/: an object counts its references and, in `live`, how many of its family
// exist, so tests can show that nothing is left behind.
template <typename Interface> class Counted : public Interface {
  public:
    explicit Counted(std::atomic<int>& live) : m_live(live) { ++m_live; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    DWORD AddRef() override { return ++m_references; }
    DWORD Release() override {
        DWORD left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    ~Counted() override { --m_live; }

  private:
    std::atomic<int>& m_live;
    DWORD m_references = 1;
};
