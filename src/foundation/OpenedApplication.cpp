#include "foundation/OpenedApplication.h"

TOpenedApplication::TOpenedApplication() : ApplicationInfo(m_store.New<TApplicationInfo>()) { }

TOpenedApplication::~TOpenedApplication()
{
    // Hand ModelStore() back to the program's own store before this one goes.
    ReleaseCurrentModelStore(&m_store);
}

void TOpenedApplication::MakeCurrent() { SetCurrentModelStore(&m_store); }

bool TOpenedApplication::IsCurrent() const { return &ModelStore() == &m_store; }
