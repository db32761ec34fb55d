#include "WriterSupport.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <ostream>

void writeBasicClosingLines(std::ostream& out)
{
    out << "MbeLocateElement(endOfFilePos)\n"
        << "MbeSendCommand \"CHOOSE ELEMENT \"\n"
        << "point.x = 0.0\n"
        << "point.y = 0.0\n"
        << "point.z = 0.0\n"
        << "MbeSendDataPoint point, 1%\n"
        << "MbeSendKeyin \"change lock\"\n"
        << "MbeSendCommand \"CHOOSE NONE \"\n"
        << "\tMbeSendCommand \"NULL\"\n";
    out.flush();
}

void writeInt32(QIODevice& peer, std::int32_t value)
{
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    peer.write(bytes, 4);
}

void writeFloat64(QIODevice& peer, double value)
{
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    peer.write(bytes, 8);
}

void readAcknowledgement(QIODevice& peer)
{
    if (peer.bytesAvailable() > 0)
        peer.read(std::min<qint64>(4, peer.bytesAvailable()));
}

void writeImportKind(QIODevice& peer, const char* kind)
{
    const auto length = static_cast<std::int32_t>(std::strlen(kind));
    writeInt32(peer, length);
    peer.write(kind, length);
}

void writeImportText(QIODevice& peer, const std::string& text)
{
    writeInt32(peer, static_cast<std::int32_t>(text.size() + 1));
    peer.write(text.c_str(), static_cast<qint64>(text.size() + 1));
}

void sendImportObject(QIODevice& peer, const char* kind, const double* values, int count)
{
    writeImportKind(peer, kind);
    for (int i = 0; i < count; ++i)
        writeFloat64(peer, values[i]);
    readAcknowledgement(peer);
}
