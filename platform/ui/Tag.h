#pragma once
// The Tag of the class library's components: a whole number that a shared
// event handler uses to tell its senders apart. Kept as the dynamic
// property "Tag" of the object; 0 when never set.
#include <QObject>
#include <QVariant>

namespace plat {

inline void setTag(QObject* object, int tag)
{
    object->setProperty("Tag", tag);
}

inline int tag(const QObject* object)
{
    return object ? object->property("Tag").toInt() : 0;
}

} // namespace plat
