// The receive ring: a fixed circular buffer of bytes from the sensor, parsed in place.
#pragma once

#include <memory>

// Positions wrap from the last byte back to the first. Equal read and write positions
// mean an empty ring, so the ring holds at most Size() - 1 bytes.
class ReceiveRing {
public:
    ReceiveRing() = default;
    ReceiveRing(const ReceiveRing&) = delete;
    ReceiveRing& operator=(const ReceiveRing&) = delete;

    // Allocates size bytes (any earlier buffer is released) and empties the ring.
    void Allocate(int size);
    void Release();
    bool IsAllocated() const { return m_pData != nullptr; }
    int Size() const { return m_nSize; }

    // Bytes waiting to be parsed: (write - read) mod size.
    int Fill() const {
        const int nDiff = m_nWrite - m_nRead;
        return nDiff < 0 ? nDiff + m_nSize : nDiff;
    }
    // Bytes that can still be written without overtaking the read position.
    int FreeSpace() const { return m_nSize == 0 ? 0 : m_nSize - 1 - Fill(); }
    // Bytes that can be written straight at WritePosition() before the buffer end or the
    // read position stops the run.
    int ContiguousFree() const;
    // Where the next byte goes: the start of the ContiguousFree() run. Null without storage.
    unsigned char* WritePosition() { return m_pData ? m_pData.get() + m_nWrite : nullptr; }

    // The waiting byte offset places after the read position (offset < Fill()).
    unsigned char At(int offset) const { return m_pData[Advance(m_nRead, offset)]; }
    // Copies the count waiting bytes at the read position to dest and drops them.
    void Take(unsigned char* dest, int count);
    void AdvanceRead(int count) { m_nRead = Advance(m_nRead, count); }
    void AdvanceWrite(int count) { m_nWrite = Advance(m_nWrite, count); }
    // Drops every waiting byte.
    void Discard() { m_nRead = m_nWrite; }
    // Empties the ring with both positions at offset (0 <= offset < Size()), so a test can
    // start the stream anywhere in the buffer, the wrap included.
    void ResetTo(int offset);

    // Positions from the buffer's first byte, for checks.
    int ReadOffset() const { return m_nRead; }
    int WriteOffset() const { return m_nWrite; }

private:
    // The position count bytes after p (0 <= count < m_nSize), wrapping at the end.
    int Advance(int p, int count) const {
        return count < m_nSize - p ? p + count : p + count - m_nSize;
    }

    std::unique_ptr<unsigned char[]> m_pData;
    int m_nSize = 0;
    int m_nRead = 0;
    int m_nWrite = 0;
};
