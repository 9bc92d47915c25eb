#include "ReceiveRing.h"

#include <stdexcept>

void ReceiveRing::Allocate(int size) {
    if (size < 2)
        throw std::invalid_argument("ReceiveRing: size must be at least 2 bytes");
    m_pData = std::make_unique<unsigned char[]>(static_cast<std::size_t>(size));
    m_nSize = size;
    m_nRead = 0;
    m_nWrite = 0;
}

void ReceiveRing::Release() {
    m_pData.reset();
    m_nSize = 0;
    m_nRead = 0;
    m_nWrite = 0;
}

int ReceiveRing::ContiguousFree() const {
    if (m_pData == nullptr)
        return 0;
    if (m_nRead > m_nWrite)
        return m_nRead - m_nWrite - 1;
    // Up to the buffer end, but when the reader sits at the first byte the last slot
    // must stay empty, or the ring would look empty when full.
    const int nToEnd = m_nSize - m_nWrite;
    return m_nRead == 0 ? nToEnd - 1 : nToEnd;
}

void ReceiveRing::Take(unsigned char* dest, int count) {
    for (int i = 0; i < count; ++i) {
        dest[i] = m_pData[m_nRead];
        m_nRead = Advance(m_nRead, 1);
    }
}

void ReceiveRing::ResetTo(int offset) {
    if (offset < 0 || offset >= m_nSize)
        throw std::out_of_range("ReceiveRing: offset outside the buffer");
    m_nRead = offset;
    m_nWrite = offset;
}
