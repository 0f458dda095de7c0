/*
 * Keeps registry values in memory under upper-cased "root\path" key names and hands out numbered
 * handles that stand for those names. RegOpenKeyExA checks that the key exists and that the access
 * is allowed, then records a new handle in open_. RegQueryValueExA and RegCloseKey resolve a
 * handle through handleName, so a key must be opened before it is queried. Closing a handle frees
 * it for reuse.
 */
#include "platform/registry.h"

#include "platform/filesystem.h"
#include "platform/launcher.h"

#include <QStringList>

#include <cstring>

namespace ql {

namespace {

// Returned for a missing result pointer, or for a data buffer given without a size.
constexpr long kInvalidParameter = 87;

bool isPredefined(uint32_t hKey)
{
    // The predefined roots are never handed out as open handles, and closing one always succeeds.
    return hKey >= 0x80000000u && hKey <= 0x80000006u;
}

QString rootName(uint32_t root)
{
    // Eight upper-case hex digits, so HKEY_LOCAL_MACHINE_ (0x80000002) becomes "80000002".
    return QStringLiteral("%1").arg(root, 8, 16, QLatin1Char('0')).toUpper();
}

// Upper case, one '\' between parts, none at either end.
QString cleanPath(const QString& path)
{
    // For example, "\Software\\x\" becomes "SOFTWARE\X".
    return path.split(u'\\', Qt::SkipEmptyParts).join(u'\\').toUpper();
}

} // namespace

QString Registry::keyName(uint32_t root, const QString& path)
{
    const QString p = cleanPath(path);
    return p.isEmpty() ? rootName(root) : rootName(root) + u'\\' + p;
}

bool Registry::keyExists(const QString& name) const
{
    // A name without a '\' is a bare root name.
    if (!name.contains(u'\\'))
        return true;  // a predefined root
    if (keys_.contains(name))
        return true;
    // A key holding only sub-keys exists too.
    const QString prefix = name + u'\\';
    // For "A\B", lowerBound finds the first stored key at or after "A\B\". If that key starts with
    // the prefix, some sub-key such as "A\B\C" is stored.
    const auto it = keys_.lowerBound(prefix);
    return it != keys_.end() && it.key().startsWith(prefix);
}

QString Registry::handleName(uint32_t hKey) const
{
    if (isPredefined(hKey))
        return rootName(hKey);
    return open_.value(hKey);
}

void Registry::setValue(uint32_t root, const QString& keyPath, const QString& valueName, uint32_t type,
                        const QByteArray& data)
{
    keys_[keyName(root, keyPath)].insert(valueName.toUpper(), Value{type, data});
}

Registry Registry::system()
{
    Registry r;
    const QString tool = Launcher().resolveFixed(QStringLiteral("MSINFO32"));
    if (!tool.isEmpty()) {
        // C: is the native root, so the tool's native path reads as C: followed by it.
        QString path = QStringLiteral("C:") + tool;
        path.replace(u'/', u'\\');
        r.setValue(HKEY_LOCAL_MACHINE_, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                   QStringLiteral("PATH"), REG_SZ_, FileSystem::encodeName(path) + '\0');
    }
    return r;
}

long Registry::RegOpenKeyExA(uint32_t root, const QString& subKey, uint32_t options, uint32_t samDesired,
                             uint32_t* phkResult)
{
    Q_UNUSED(options)
    if (!phkResult)
        return kInvalidParameter;
    *phkResult = 0;
    const QString base = handleName(root);
    if (base.isEmpty())
        return ERROR_INVALID_HANDLE_;
    const QString rel = cleanPath(subKey);
    const QString name = rel.isEmpty() ? base : base + u'\\' + rel;
    if (!keyExists(name))
        return ERROR_FILE_NOT_FOUND_;
    // An ordinary account may only read the machine-wide keys.
    if (name.startsWith(rootName(HKEY_LOCAL_MACHINE_)) && (samDesired & ~KEY_READ_) != 0)
        return ERROR_ACCESS_DENIED_;
    // Skips 0, the predefined roots and handles still open. On overflow the counter wraps to 0,
    // which is skipped as well.
    uint32_t h = nextHandle_;
    while (h == 0 || isPredefined(h) || open_.contains(h))
        ++h;
    nextHandle_ = h + 1;
    open_.insert(h, name);
    *phkResult = h;
    return ERROR_SUCCESS_;
}

long Registry::RegQueryValueExA(uint32_t hKey, const QString& valueName, uint32_t reserved, uint32_t* type,
                                char* data, uint32_t* size)
{
    Q_UNUSED(reserved)
    const QString name = handleName(hKey);
    if (name.isEmpty())
        return ERROR_INVALID_HANDLE_;
    if (data && !size)
        return kInvalidParameter;
    const auto key = keys_.constFind(name);
    if (key == keys_.constEnd())
        return ERROR_FILE_NOT_FOUND_;
    const auto value = key->constFind(valueName.toUpper());
    if (value == key->constEnd())
        return ERROR_FILE_NOT_FOUND_;
    if (type)
        *type = value->type;
    const uint32_t needed = uint32_t(value->data.size());
    if (data) {
        // When the buffer is too small, nothing is copied and *size reports the bytes needed. A
        // 5-byte value with *size 4 gives 234 and *size 5.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA_;
        }
        if (needed)
            std::memcpy(data, value->data.constData(), needed);
    }
    // With no buffer, the call only reports the data's size.
    if (size)
        *size = needed;
    return ERROR_SUCCESS_;
}

long Registry::RegCloseKey(uint32_t hKey)
{
    if (isPredefined(hKey))
        return ERROR_SUCCESS_;
    return open_.remove(hKey) ? ERROR_SUCCESS_ : ERROR_INVALID_HANDLE_;
}

} // namespace ql
