// The receive ring: a fixed circular buffer of bytes from the sensor, parsed in place.
#pragma once

// Positions wrap from the last byte back to the first. Equal read and write positions
// mean an empty ring, so the ring holds at most m_nSize - 1 bytes.
class ReceiveRing {
public:
    ReceiveRing() = default;
    ~ReceiveRing() { Release(); }
    ReceiveRing(const ReceiveRing&) = delete;
    ReceiveRing& operator=(const ReceiveRing&) = delete;

    // Allocates size bytes (any earlier buffer is released) and empties the ring.
    void Allocate(int size);
    void Release();
    bool IsAllocated() const { return m_pData != nullptr; }

    // The position after p, wrapping to the first byte after the last.
    unsigned char* Next(unsigned char* p) const { return p + 1 == End() ? m_pData : p + 1; }
    // The position count bytes after p (0 <= count < m_nSize), wrapping the same way.
    unsigned char* Advance(unsigned char* p, int count) const {
        return count < End() - p ? p + count : p + count - m_nSize;
    }

    // Bytes waiting to be parsed: (write - read) mod size.
    int Fill() const {
        const int nDiff = static_cast<int>(m_pWrite - m_pRead);
        return nDiff < 0 ? nDiff + m_nSize : nDiff;
    }
    // Bytes that can still be written without overtaking the read position.
    int FreeSpace() const { return m_nSize == 0 ? 0 : m_nSize - 1 - Fill(); }
    // Bytes that can be written straight at m_pWrite before the buffer end or the read
    // position stops the run.
    int ContiguousFree() const;

    // The waiting byte offset places after the read position (offset < Fill()).
    unsigned char At(int offset) const { return *Advance(m_pRead, offset); }
    void AdvanceRead(int count) { m_pRead = Advance(m_pRead, count); }
    void AdvanceWrite(int count) { m_pWrite = Advance(m_pWrite, count); }
    // Drops every waiting byte.
    void Discard() { m_pRead = m_pWrite; }

    unsigned char* m_pData = nullptr;
    int m_nSize = 0;
    unsigned char* m_pRead = nullptr;
    unsigned char* m_pWrite = nullptr;

private:
    unsigned char* End() const { return m_pData + m_nSize; }
};
