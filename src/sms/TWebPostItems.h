#pragma once

#include "sms/TWebPostItem.h"

#include <QList>

class QObject;

namespace zelvan::sms {

// The form fields of one form poster, which owns the collection for its whole life.
class TWebPostItems {
public:
    explicit TWebPostItems(QObject* owner) : m_owner(owner) {}

    QObject* owner() const { return m_owner; }
    int count() const { return int(m_items.size()); }
    // Zero-based.
    TWebPostItem& operator[](int index) { return m_items[index]; }
    const TWebPostItem& operator[](int index) const { return m_items[index]; }
    TWebPostItem& add(const QString& name = {}, const QString& value = {});
    void clear() { m_items.clear(); }

private:
    QObject* m_owner;
    QList<TWebPostItem> m_items;
};

} // namespace zelvan::sms
