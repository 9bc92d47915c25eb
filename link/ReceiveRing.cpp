#include "ReceiveRing.h"

#include <stdexcept>

void ReceiveRing::Allocate(int size) {
    if (size < 2)
        throw std::invalid_argument("ReceiveRing: size must be at least 2 bytes");
    Release();
    m_pData = new unsigned char[static_cast<unsigned>(size)]();
    m_nSize = size;
    m_pRead = m_pData;
    m_pWrite = m_pData;
}

void ReceiveRing::Release() {
    delete[] m_pData;
    m_pData = nullptr;
    m_nSize = 0;
    m_pRead = nullptr;
    m_pWrite = nullptr;
}

int ReceiveRing::ContiguousFree() const {
    if (m_pData == nullptr)
        return 0;
    if (m_pRead > m_pWrite)
        return static_cast<int>(m_pRead - m_pWrite) - 1;
    // Up to the buffer end, but when the reader sits at the first byte the last slot
    // must stay empty, or the ring would look empty when full.
    const int nToEnd = static_cast<int>(End() - m_pWrite);
    return m_pRead == m_pData ? nToEnd - 1 : nToEnd;
}
