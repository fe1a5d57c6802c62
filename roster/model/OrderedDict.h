/*
 * Keeps the entries in a vector and, beside it, a hash from each key to its position there.
 * Walking uses the vector and look-ups go through the hash. Entries are never removed or moved to
 * another position, so a stored position stays right for the life of the map.
 */
#pragma once

#include "platform/Exceptions.h"

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace Roster {

// A map that walks its keys in the order they were first added, with hashed
// look-ups. Setting an existing key replaces the value in place.
template <typename K, typename V>
class OrderedDict {
public:
    using Entry = std::pair<K, V>;

    bool HasKey(const K& key) const { return mIndex.contains(key); }
    int Count() const { return static_cast<int>(mEntries.size()); }
    bool isEmpty() const { return mEntries.empty(); }

    // Strict look-up: a missing key is a KeyNotFoundException.
    const V& Value(const K& key) const
    {
        const auto it = mIndex.constFind(key);
        if (it == mIndex.constEnd())
            throw KeyNotFoundException(QStringLiteral("Key not found: ") + describe(key));
        return mEntries[static_cast<size_t>(*it)].second;
    }
    V& Value(const K& key)
    {
        // Reuses the const look-up and its exception; casting const away is allowed because this
        // object is not const here.
        return const_cast<V&>(static_cast<const OrderedDict&>(*this).Value(key));
    }
    // Null when absent.
    const V* find(const K& key) const
    {
        const auto it = mIndex.constFind(key);
        // The pointer leads into the vector, so adding a new key may invalidate it.
        return it == mIndex.constEnd() ? nullptr : &mEntries[static_cast<size_t>(*it)].second;
    }

    void insert(const K& key, V value)
    {
        const auto it = mIndex.constFind(key);
        if (it != mIndex.constEnd()) {
            mEntries[static_cast<size_t>(*it)].second = std::move(value);
            return;
        }
        // The size before the append is the new entry's position: with three entries the key is
        // indexed as 3, where emplace_back then puts it.
        mIndex.insert(key, static_cast<int>(mEntries.size()));
        mEntries.emplace_back(key, std::move(value));
    }

    std::vector<K> Keys() const
    {
        std::vector<K> keys;
        keys.reserve(mEntries.size());
        for (const auto& e : mEntries)
            keys.push_back(e.first);
        return keys;
    }

    // A negative index becomes a huge size_t, so it throws std::out_of_range like one past the
    // end.
    const Entry& at(int i) const { return mEntries.at(static_cast<size_t>(i)); }
    auto begin() const { return mEntries.cbegin(); }
    auto end() const { return mEntries.cend(); }

private:
    static QString describe(const K& key)
    {
        if constexpr (std::is_same_v<K, QString>)
            return key;
        else
            return QString::number(key);
    }

    std::vector<Entry> mEntries;
    QHash<K, int> mIndex;
};

} // namespace Roster
