#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <utility>

// Answers kept for the texts asked about last, found by where the text lies rather than by its
// content. Texts read from documents are handed out shared, so the same name or value comes at
// the same address again and again; a hit costs a comparison of two pointers. A slot keeps its
// text, so the address cannot be given to another text while the answer is kept.
template <typename Value, std::size_t Size = 32> class TextAddressMemo {
public:
    // The answer kept for this very text, or null.
    const Value* find(const QString& text) const
    {
        const Slot& s = m_slots[slot(text)];
        return s.used && s.text.constData() == text.constData() && s.text.size() == text.size() ? &s.value : nullptr;
    }

    const Value& insert(const QString& text, Value value)
    {
        Slot& s = m_slots[slot(text)];
        s.used = true;
        s.text = text;
        s.value = std::move(value);
        return s.value;
    }

    void clear() { m_slots = {}; }

private:
    static std::size_t slot(const QString& text)
    {
        const auto address = reinterpret_cast<std::size_t>(text.constData());
        return ((address >> 4) ^ (address >> 12)) % Size;
    }

    struct Slot {
        bool used = false;
        QString text;
        Value value{};
    };
    std::array<Slot, Size> m_slots;
};

// The answer for the text asked about last, kept with it: for callers that ask about the same
// text many times in a row (the file of every leaf of a document), it is worked out once.
template <typename Value> class LastTextMemo {
public:
    template <typename Make> const Value& get(const QString& text, Make make)
    {
        if (!m_used || text != m_text) {
            m_text = text;
            m_value = make(text);
            m_used = true;
        }
        return m_value;
    }

private:
    bool m_used = false;
    QString m_text;
    Value m_value{};
};
