/*
 * Type-erased ownership: each entry pairs a plain pointer with the function that deletes it as its
 * real type, so one vector holds unrelated classes.
 */
#include "foundation/ModelStore.h"

TModelStore::~TModelStore()
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) it->destroy(it->object);
}

void TModelStore::add(void* object, void (*destroy)(void*))
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({object, destroy});
}

std::size_t TModelStore::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

TModelStore& ModelStore()
{
    static TModelStore store;
    return store;
}
