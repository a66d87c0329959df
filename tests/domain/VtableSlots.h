#pragma once
// Reading and calling virtual-table slots the way a plug-in compiled apart
// does (Itanium C++ ABI, as g++ on x86-64 lays it out).
#include <cstddef>
#include <cstring>

namespace vtable {

// Slot of a virtual member function named by a member pointer: the ABI
// stores 1 + the byte offset of the slot in the pointer's first word.
// -1 for a pointer that does not name a virtual function.
template <class C, class F>
std::ptrdiff_t slotOf(F C::*member)
{
    struct Representation {
        std::ptrdiff_t ptr;
        std::ptrdiff_t adj;
    };
    static_assert(sizeof(member) == sizeof(Representation));
    Representation r;
    std::memcpy(&r, &member, sizeof r);
    if ((r.ptr & 1) == 0)
        return -1;
    return (r.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Calls slot `slot` of the object's virtual table as a free function that
// takes the object first, without going through the declarations.
template <class R, class Obj, class... Args>
R call(Obj* object, int slot, Args... args)
{
    void** table = *reinterpret_cast<void***>(object);
    using Fn = R (*)(Obj*, Args...);
    return reinterpret_cast<Fn>(table[slot])(object, args...);
}

} // namespace vtable
