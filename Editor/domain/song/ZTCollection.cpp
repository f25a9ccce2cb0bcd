/*
 * Gives bounds-checked access to a collection's lists and tracks the current collection reference
 * in one shared pointer. Constructing a reference replaces the pointer.
 */
#include "Editor/domain/song/ZTCollection.h"

namespace {

template <typename List>
auto* At(List& list, int i)
{
    return i < 0 || static_cast<std::size_t>(i) >= list.size() ? nullptr : &list[static_cast<std::size_t>(i)];
}

AZTCollectionRef*& CurrentRef()
{
    // A local static is ready at its first use, even from another file's static initialisation.
    static AZTCollectionRef* current = nullptr;
    return current;
}

} // namespace

CPattern* CZTCollection::GetPattern(int i) { return At(patterns, i); }
CArrange* CZTCollection::GetArrange(int i) { return At(arranges, i); }
CDrumKit* CZTCollection::GetDrumKit(int i) { return At(drumKits, i); }
CTone* CZTCollection::GetTone(int i) { return At(tones, i); }
const CPattern* CZTCollection::GetPattern(int i) const { return At(patterns, i); }
const CArrange* CZTCollection::GetArrange(int i) const { return At(arranges, i); }
const CDrumKit* CZTCollection::GetDrumKit(int i) const { return At(drumKits, i); }
const CTone* CZTCollection::GetTone(int i) const { return At(tones, i); }

AZTCollectionRef::AZTCollectionRef()
{
    CurrentRef() = this;
}

AZTCollectionRef::~AZTCollectionRef()
{
    // An older reference that ends leaves a newer one current; when the current one ends, no
    // earlier one comes back.
    if (CurrentRef() == this)
        CurrentRef() = nullptr;
}

AZTCollectionRef* AZTCollectionRef::GetCurrent()
{
    return CurrentRef();
}
