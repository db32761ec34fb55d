#pragma once
// What the writers of the export library share: the closing lines of a
// BASIC block, and the byte forms of the CAD link's import channel (little-endian
// 32-bit integers and 64-bit floats, as the peer reads them).

#include <cstdint>
#include <iosfwd>
#include <string>

class QIODevice;

// The lines that end a BASIC placement block and flush the stream.
void writeBasicClosingLines(std::ostream& out);

void writeInt32(QIODevice& peer, std::int32_t value);
void writeFloat64(QIODevice& peer, double value);
// Whatever acknowledgement bytes have arrived already (up to 4, not waited for).
void readAcknowledgement(QIODevice& peer);
// The kind name of an import-channel object: its length, then its bytes.
void writeImportKind(QIODevice& peer, const char* kind);
// A text of an import-channel object: its length with the NUL, then its
// bytes and the NUL.
void writeImportText(QIODevice& peer, const std::string& text);
// Kind name and payload of one import-channel object, then the
// acknowledgement bytes that are there.
void sendImportObject(QIODevice& peer, const char* kind, const double* values, int count);
