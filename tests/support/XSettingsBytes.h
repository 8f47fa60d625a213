/*
 * Builds the bytes of an _XSETTINGS_SETTINGS property for tests: a byte-order flag, the serial and
 * the setting count, then each setting as a type tag, its name, the serial again and its value,
 * with names and strings padded to four bytes. The tag is the variant's index, so the order
 * integer, string, colour gives tags 0, 1 and 2.
 */
#pragma once

#include <QByteArray>
#include <QList>

#include <array>
#include <variant>

namespace ombrix::test {

// Settings as an XSETTINGS manager serves them: the bytes of the property _XSETTINGS_SETTINGS, in either byte order.
struct XSettingsBytes {
    using Colour = std::array<quint16, 4>;
    struct Setting {
        QByteArray name;
        std::variant<qint32, QByteArray, Colour> value;
    };

    static QByteArray of(const QList<Setting>& settings, quint32 serial = 1, bool bigEndian = false) {
        QByteArray bytes;
        // Writes the low `size` bytes of value, least significant first unless bigEndian; 0x0102
        // as 2 little-endian bytes gives 02 01.
        const auto number = [&](quint32 value, int size) {
            for (int i = 0; i < size; ++i) {
                const int shift = 8 * (bigEndian ? size - 1 - i : i);
                bytes.append(char((value >> shift) & 0xFF));
            }
        };
        const auto padded = [&](const QByteArray& text) {
            bytes.append(text);
            // A 5-byte text gets 3 zero bytes after it; an 8-byte text gets none.
            bytes.append(QByteArray((4 - text.size() % 4) % 4, '\0'));
        };
        bytes.append(char(bigEndian ? 1 : 0));
        bytes.append(QByteArray(3, '\0'));
        number(serial, 4);
        number(quint32(settings.size()), 4);
        for (const Setting& setting : settings) {
            bytes.append(char(setting.value.index()));
            bytes.append('\0');
            number(quint32(setting.name.size()), 2);
            padded(setting.name);
            number(serial, 4);
            if (const auto* integer = std::get_if<qint32>(&setting.value)) {
                number(quint32(*integer), 4);
            } else if (const auto* text = std::get_if<QByteArray>(&setting.value)) {
                number(quint32(text->size()), 4);
                padded(*text);
            } else {
                for (const quint16 channel : std::get<Colour>(setting.value))
                    number(channel, 2);
            }
        }
        return bytes;
    }
};

} // namespace ombrix::test
