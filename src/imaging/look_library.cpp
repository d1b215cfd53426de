/*
 * Keeps the look browser's lists: built-in looks, imported looks held as shared lattices, and
 * favourite ids, stored as compact JSON arrays through the Store callbacks. load() reads both
 * arrays once and drops entries that fail lookFromJson or repeat an id. toggleFavourite and
 * addImported rewrite their whole list after each change. table() resolves an id to a lattice,
 * compiling built-in looks on demand and caching each result by id, and entries() builds the
 * filtered browser list.
 */
#include "imaging/look_library.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <set>

namespace tc {
namespace {

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::optional<QJsonArray> storedArray(const LookLibrary::Store& store, const char* key)
{
    // A missing read callback, a missing key and text that is not a JSON array all give nothing,
    // so load() then leaves that list empty.
    const auto value = store.read ? store.read(key) : std::nullopt;
    if (!value)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(value->toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    return doc.array();
}

// A stored imported look, or nothing when any part of it is not what a look holds.
std::optional<ImportedLook> lookFromJson(const QJsonValue& v)
{
    // A value that is not an object gives an empty object, which fails the id check below.
    const QJsonObject o = v.toObject();
    const QJsonValue id = o.value("id"), name = o.value("name"), size = o.value("size");
    const QJsonArray data = o.value("data").toArray();
    if (!id.isString() || id.toString().isEmpty() || !name.isString() || !size.isDouble())
        return std::nullopt;
    const double n = size.toDouble();
    if (n != std::floor(n) || n < kMinLookSize || n > kMaxLookSize)
        return std::nullopt;
    auto table = std::make_shared<LookTable>();
    table->size = int(n);
    // Needs size³ × 3 numbers: a size of 17 needs 14739.
    const size_t count = size_t(table->size) * table->size * table->size * 3;
    if (size_t(data.size()) != count)
        return std::nullopt;
    table->data.reserve(count);
    for (const QJsonValue& x : data) {
        if (!x.isDouble() || !std::isfinite(x.toDouble()))
            return std::nullopt;
        table->data.push_back(float(x.toDouble()));
    }
    return ImportedLook{id.toString(), name.toString(), std::move(table)};
}

} // namespace

void LookLibrary::load()
{
    if (m_loaded)
        return;
    // Set before reading, so a load that finds nothing is not retried.
    m_loaded = true;
    if (const auto favs = storedArray(m_store, kFavouritesKey))
        for (const QJsonValue& v : *favs)
            if (v.isString() && std::find(m_favourites.begin(), m_favourites.end(), v.toString()) == m_favourites.end())
                m_favourites.push_back(v.toString());
    std::set<QString> ids;
    // The built-in ids seed the set, so a stored look whose id repeats a built-in id or an earlier
    // stored look is dropped, and the first one is kept.
    for (const BuiltinLook& b : builtinLooks())
        ids.insert(text(b.id));
    if (const auto looks = storedArray(m_store, kImportedKey))
        for (const QJsonValue& v : *looks)
            if (auto look = lookFromJson(v); look && ids.insert(look->id).second)
                m_imported.push_back(std::move(*look));
}

bool LookLibrary::isFavourite(const QString& id) const
{
    return std::find(m_favourites.begin(), m_favourites.end(), id) != m_favourites.end();
}

void LookLibrary::toggleFavourite(const QString& id)
{
    const auto it = std::find(m_favourites.begin(), m_favourites.end(), id);
    if (it == m_favourites.end())
        m_favourites.push_back(id);
    else
        m_favourites.erase(it);
    QJsonArray list;
    for (const QString& f : m_favourites)
        list.append(f);
    // The whole list is rewritten each time; a failure reason from write is not passed on.
    if (m_store.write)
        m_store.write(kFavouritesKey, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

std::optional<QString> LookLibrary::addImported(const QString& name, LookTable table, qint64 nowMs)
{
    QString id;
    // Counts up from nowMs until nameOf knows no look by that id: if imp_1000 exists, imp_1001 is
    // tried next. This keeps ids unique across built-in and imported looks.
    for (qint64 t = nowMs;; ++t) {
        id = "imp_" + QString::number(t);
        if (!nameOf(id))
            break;
    }
    m_imported.push_back(ImportedLook{id, name, std::make_shared<const LookTable>(std::move(table))});
    return saveImported();
}

std::optional<QString> LookLibrary::saveImported()
{
    QJsonArray list;
    for (const ImportedLook& look : m_imported) {
        QJsonArray data;
        // Four decimals of the 0..255 scale are far below what a byte shows, and keep the text short.
        for (float v : look.table->data)
            data.append(std::round(double(v) * 1e4) / 1e4);
        list.append(QJsonObject{{"id", look.id}, {"name", look.name}, {"size", look.table->size}, {"data", data}});
    }
    // With no write callback nothing is returned, which callers read as success.
    if (!m_store.write)
        return std::nullopt;
    return m_store.write(kImportedKey, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

std::optional<QString> LookLibrary::nameOf(const QString& id) const
{
    if (const BuiltinLook* b = findBuiltinLook(id.toStdString()))
        return text(b->name);
    for (const ImportedLook& look : m_imported)
        if (look.id == id)
            return look.name;
    return std::nullopt;
}

std::shared_ptr<const LookTable> LookLibrary::table(const QString& id)
{
    // Unknown ids are never cached, so each such call searches again.
    if (const auto it = m_cache.find(id); it != m_cache.end())
        return it->second;
    std::shared_ptr<const LookTable> t;
    if (const BuiltinLook* b = findBuiltinLook(id.toStdString()))
        t = std::make_shared<const LookTable>(buildLookFromFn(b->fn));
    // A later match overrides an earlier one; load() and addImported keep imported ids from
    // repeating built-in ones.
    for (const ImportedLook& look : m_imported)
        if (look.id == id)
            t = look.table;
    if (t)
        m_cache[id] = t;
    return t;
}

std::vector<LookEntry> LookLibrary::entries(LookTab tab, const QString& search) const
{
    std::vector<LookEntry> all;
    if (tab != LookTab::Imported)
        for (const BuiltinLook& b : builtinLooks())
            all.push_back({text(b.id), text(b.name), false});
    for (const ImportedLook& look : m_imported)
        all.push_back({look.id, look.name, false});
    std::vector<LookEntry> out;
    for (LookEntry& e : all) {
        // The flag is set on every entry before filtering, so the Favourites tab keeps built-in
        // and imported favourites alike.
        e.favourite = isFavourite(e.id);
        if (tab == LookTab::Favourites && !e.favourite)
            continue;
        if (!search.isEmpty() && !e.name.contains(search, Qt::CaseInsensitive))
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace tc
