#pragma once
// Ownership: every model object of an open (sequences, backbones, sections, leaves, study
// objects, node records made by the parser, envelope records) is created in one TModelStore and
// lives until the store is destroyed: the open's own store (TOpenedApplication), freed when the
// next open has replaced it and nothing holds it any more. Every list
// of the model holds plain pointers into the store and owns nothing; emptying a list frees nothing, so a
// tree record, tab, bookmark or search list never points at a freed object. The few objects that
// are owned elsewhere say so where they are declared.
//
// Here: the common base of the model classes, the store that owns them, and the lists of texts
// that carry an object.

#include <QString>

#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

// Common base of the model classes, so that a child entry can point at a section, a study or a
// leaf alike and be told apart by its class.
class TModelObject {
public:
    virtual ~TModelObject() = default;
};

// Owns the model objects of the run and hands out plain pointers. Objects are destroyed, newest
// first, only when the store itself is destroyed. Safe to use from several threads.
class TModelStore {
public:
    TModelStore() = default;
    ~TModelStore();
    TModelStore(const TModelStore&) = delete;
    TModelStore& operator=(const TModelStore&) = delete;

    // A new object of any complete type, owned by the store.
    template <class T, class... Args> T* New(Args&&... args)
    {
        return Adopt(std::make_unique<T>(std::forward<Args>(args)...));
    }

    // Takes over an object made elsewhere; nullptr stays nullptr.
    template <class T> T* Adopt(std::unique_ptr<T> object)
    {
        static_assert(!std::is_array_v<T>);
        if (!object) return nullptr;
        T* raw = object.get();
        add(raw, [](void* p) { delete static_cast<T*>(p); });
        object.release();
        return raw;
    }

    // Number of objects held.
    std::size_t Count() const;

private:
    struct Entry {
        void* object;
        void (*destroy)(void*);
    };
    void add(void* object, void (*destroy)(void*));

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// The program's own store, which lives until exit: for records that belong to no open. The
// records of an open go to its document's store (TOpenedApplication::Store).
TModelStore& ModelStore();

// A list of texts each carrying an object: a plain one points, an owned one frees its objects.
template <class P> struct TTextObject {
    QString Text;
    P Object{};
};
template <class T> using TTextObjectList = std::vector<TTextObject<T*>>;
template <class T> using TOwnedTextObjectList = std::vector<TTextObject<std::unique_ptr<T>>>;
