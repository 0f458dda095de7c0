#pragma once
// An in-memory stand-in for the three registry calls the about box uses, with the old result
// codes and value types. On Linux it holds the system-information tool's path when one is
// installed; tests fill it with whatever they need.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <cstdint>

namespace ql {

constexpr uint32_t HKEY_LOCAL_MACHINE_ = 0x80000002u;
constexpr uint32_t KEY_READ_ = 0x20019u;
constexpr long ERROR_SUCCESS_ = 0;
constexpr long ERROR_FILE_NOT_FOUND_ = 2;
constexpr long ERROR_ACCESS_DENIED_ = 5;
constexpr long ERROR_INVALID_HANDLE_ = 6;
constexpr long ERROR_MORE_DATA_ = 234;
constexpr uint32_t REG_SZ_ = 1;
constexpr uint32_t REG_DWORD_ = 4;

class Registry {
public:
    // Stores a value (key paths compare case-insensitively, like the old platform's).
    void setValue(uint32_t root, const QString& keyPath, const QString& valueName, uint32_t type, const QByteArray& data);
    // The real machine's hive: the system-information tool's path when one is on PATH.
    static Registry system();

    // Machine-wide keys refuse any access mask that asks for more than reading (an ordinary
    // account's view): result 5.
    long RegOpenKeyExA(uint32_t root, const QString& subKey, uint32_t options, uint32_t samDesired, uint32_t* phkResult);
    // data/size as the old call: *size in = buffer size, out = bytes of data. Too small: 234.
    long RegQueryValueExA(uint32_t hKey, const QString& valueName, uint32_t reserved, uint32_t* type, char* data, uint32_t* size);
    long RegCloseKey(uint32_t hKey);

private:
    struct Value { uint32_t type; QByteArray data; };
    static QString keyName(uint32_t root, const QString& path);
    bool keyExists(const QString& name) const;
    // Full key name of a predefined root or an open handle ("" when it is neither).
    QString handleName(uint32_t hKey) const;
    QMap<QString, QMap<QString, Value>> keys_;  // "root\path" upper-cased -> value name upper-cased
    QMap<uint32_t, QString> open_;
    uint32_t nextHandle_ = 0x100;
};

} // namespace ql
