#pragma once
// While a TLeafHrefScope lives on a thread, TApplicationReader::GetLeafInfoByHref answers on that thread
// from an index of the open application's leaves, built at its first question, instead of
// scanning every leaf of the sequence for each reference: for readers that ask about many
// references at once (a study tagging file read whole). The application's sequences and leaves
// must not change while the scope lives.

#include <memory>

class TLeafHrefScope {
public:
    TLeafHrefScope();
    ~TLeafHrefScope();
    TLeafHrefScope(const TLeafHrefScope&) = delete;
    TLeafHrefScope& operator=(const TLeafHrefScope&) = delete;

    struct Data;
    // The index of the innermost scope of this thread; null outside any.
    static Data* Current();

private:
    std::unique_ptr<Data> d;
    Data* m_previous = nullptr;
};
