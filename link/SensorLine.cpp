#include "SensorLine.h"

#include "CMSComm.h"
#include "Protocol.h"

static_assert(RX_RING_SIZE <= 32767, "InBufferSize is a short");

namespace {

void PutLineProperties(CMSComm& comm) {
    comm.SetInBufferSize(RX_RING_SIZE);
    comm.SetOutBufferSize(1024);
    comm.SetInputMode(1);
    comm.SetSettings(QString::fromLatin1(SENSOR_LINE_SETTINGS));
    comm.SetRThreshold(1);
    comm.SetSThreshold(1);
    // Put once more after the line settings, as the open step always has: the replies are
    // binary, and text input would mangle them, so the last word before the port opens is
    // byte arrays whatever a control does to its mode while its settings change. CMSComm keeps
    // the mode, so here the second put changes nothing; the sequence stays call for call.
    comm.SetInputMode(1);
    comm.SetInputLen(0);
    comm.SetDTREnable(true);
    comm.SetRTSEnable(true);
}

}  // namespace

void ConfigureSensorLine(CMSComm& comm, short nPort) {
    comm.SetCommPort(nPort);
    PutLineProperties(comm);
}

void ConfigureSensorLine(CMSComm& comm, const QString& path) {
    comm.SetCommPath(path);
    PutLineProperties(comm);
}
