/*
 * Appends a field and returns a reference to it, so the caller can fill it in; the reference holds
 * only until the list next grows.
 */
#include "sms/TWebPostItems.h"

namespace zelvan::sms {

TWebPostItem& TWebPostItems::add(const QString& name, const QString& value) {
    m_items.append({name, value});
    return m_items.last();
}

} // namespace zelvan::sms
