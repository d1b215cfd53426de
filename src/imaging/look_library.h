#pragma once

#include "imaging/look_table.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

// An imported look: `table` holds its own lattice size.
struct ImportedLook {
    QString id;
    QString name;
    std::shared_ptr<const LookTable> table;
};

enum class LookTab { All, Favourites, Imported };

// One tile of the look browser's grid.
struct LookEntry {
    QString id;
    QString name;
    bool favourite = false;
};

// The looks the browser offers: the built-in ones, the imported ones and the favourites, with the
// lattices compiled on first use. The two lists live in the key-value store as JSON ("tc_lut_favs",
// "tc_lut_imported"), read on the first load(): imported looks can be large, so nothing is read
// before the browser first opens. A stored entry that does not hold a valid look is dropped.
// Interface thread only.
class LookLibrary {
public:
    static constexpr const char* kFavouritesKey = "tc_lut_favs";
    static constexpr const char* kImportedKey = "tc_lut_imported";

    // How the library reaches the store. `write` returns the store's reason when it fails.
    struct Store {
        std::function<std::optional<QString>(const QString& key)> read;
        std::function<std::optional<QString>(const QString& key, const QString& value)> write;
    };
    explicit LookLibrary(Store store) : m_store(std::move(store)) {}

    // Reads both lists the first time; later calls do nothing.
    void load();
    bool isLoaded() const { return m_loaded; }

    const std::vector<QString>& favourites() const { return m_favourites; }
    bool isFavourite(const QString& id) const;
    // _lutToggleFav: adds or removes the id and saves the list.
    void toggleFavourite(const QString& id);

    const std::vector<ImportedLook>& imported() const { return m_imported; }
    // Appends a look under the id "imp_" + `nowMs` (made unique) and saves the list. The look
    // stays even when saving fails; the store's reason is returned then.
    std::optional<QString> addImported(const QString& name, LookTable table, qint64 nowMs);

    // The look's name; nothing for an unknown id.
    std::optional<QString> nameOf(const QString& id) const;
    // _lutGetData: the lattice of an id, compiled on first use; null for an unknown id.
    std::shared_ptr<const LookTable> table(const QString& id);

    // _lutRenderGrid's list: built-in looks, then imported ones; the tab keeps favourites or
    // imported looks; a non-empty search keeps names containing it, ignoring case.
    std::vector<LookEntry> entries(LookTab tab, const QString& search) const;

private:
    std::optional<QString> saveImported();

    Store m_store;
    bool m_loaded = false;
    std::vector<QString> m_favourites;
    std::vector<ImportedLook> m_imported;
    std::map<QString, std::shared_ptr<const LookTable>> m_cache;
};

} // namespace tc
