#include "TakeIdentity.h"

ReportIdentity ReportIdentityOf(const Patient& patient, const Examination& examination,
                                const TakePlace& place) {
    ReportIdentity id;
    id.strPatientCode = patient.strCode;
    id.strPatientName = patient.strName;
    id.strSex = patient.strSex;
    id.birth = patient.birth;
    id.strExamined = examination.strStarted;
    id.strOperator = examination.strOperator;
    id.strHand = HandWord(place.hand);
    id.strPosition = PositionWord(place.position);
    id.strDepth = DepthWord(place.depth);
    return id;
}

EdfIdentity EdfIdentityOf(const Patient& patient, const Examination& examination) {
    EdfIdentity id;
    id.strPatientCode = patient.strCode.toStdString();
    id.strSex = patient.strSex.toStdString();
    if (patient.birth.isValid()) {
        id.nBirthYear = patient.birth.year();
        id.nBirthMonth = patient.birth.month();
        id.nBirthDay = patient.birth.day();
    }
    id.strName = patient.strName.toStdString();
    id.strLatinName = patient.strLatinName.toStdString();
    id.strExamination = examination.strUuid.toStdString();
    id.strOperator = examination.strOperator.toStdString();
    return id;
}

Patient Anonymised(const Patient& patient) {
    Patient anonymous = patient;
    anonymous.strName = QStringLiteral("X");
    anonymous.strLatinName.clear();
    anonymous.birth = QDate();
    anonymous.strNotes.clear();
    return anonymous;
}
