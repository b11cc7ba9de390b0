#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What the fuzzers share: the input as bytes, as a file for readers that take a path, and a stop that
// libFuzzer reports as a crash with the input that caused it.
namespace FuzzInput {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input written to a file named name in a folder that lives as long as the fuzzer.
inline QString asFile(const uint8_t* data, size_t size, const QString& name) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes(data, size)) != qint64(size))
        std::abort();
    return path;
}

// A broken property of the code under test: libFuzzer keeps the input that led here. The line named is the
// caller's (the fuzzers are built with clang only).
inline void require(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (condition)
        return;
    std::fprintf(stderr, "%s:%d: required property does not hold\n", file, line);
    std::abort();
}

} // namespace FuzzInput
