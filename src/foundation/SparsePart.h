#pragma once
// A record's part that few records fill, held apart until it is written.

#include <memory>

// A part of a record that few records fill, made on its first write: until then it costs one
// pointer and reads as an empty part. Copying the record copies the part, so a copy's part is
// its own.
template <class T> class TSparsePart {
public:
    TSparsePart() = default;
    TSparsePart(const TSparsePart& other) : m_part(other.m_part ? std::make_unique<T>(*other.m_part) : nullptr) { }
    TSparsePart& operator=(const TSparsePart& other)
    {
        if (!other.m_part)
            m_part.reset();
        else if (m_part)
            *m_part = *other.m_part;
        else
            m_part = std::make_unique<T>(*other.m_part);
        return *this;
    }
    TSparsePart(TSparsePart&&) noexcept = default;
    TSparsePart& operator=(TSparsePart&&) noexcept = default;
    ~TSparsePart() = default;

    bool Exists() const { return m_part != nullptr; }
    const T& Get() const
    {
        static const T empty;
        return m_part ? *m_part : empty;
    }
    T& Edit()
    {
        if (!m_part) m_part = std::make_unique<T>();
        return *m_part;
    }

private:
    std::unique_ptr<T> m_part;
};
