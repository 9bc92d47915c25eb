// The EDF+ header's patient and recording fields of a take: who (code, sex, birth date, name)
// and which visit (the examination's code, the operator), as printable US-ASCII with spaces
// written as '_', within the 80 characters each field has.
#pragma once

#include <string>

struct EdfIdentity {
    std::string strPatientCode;
    std::string strSex;     // "M", "F"; anything else is not known
    int nBirthYear = 0;     // 0: not known
    int nBirthMonth = 0;
    int nBirthDay = 0;
    std::string strName;       // UTF-8 as the patient record has it
    std::string strLatinName;  // its Latin form (pinyin), where the record holds one
    std::string strExamination;  // the examination's code
    std::string strOperator;
    bool IsEmpty() const { return strPatientCode.empty() && strExamination.empty(); }
};

// strText as header text: printable US-ASCII with each space as '_'; "X" (EDF+'s mark of a
// value not known) when empty or when it holds anything else.
std::string EdfHeaderText(const std::string& strText);
// The name as the header takes it: a name in Latin letters as it is, another by its Latin
// form, else "X".
std::string EdfPatientName(const EdfIdentity& identity);
// The fields as written: the code, the name, the examination's code (a uuid's first group:
// the whole would leave the field no room) and the operator, each cut to the room its field
// leaves it.
struct EdfHeaderFields {
    std::string strCode;
    std::string strName;
    std::string strExamination;
    std::string strOperator;
};
EdfHeaderFields EdfFieldsOf(const EdfIdentity& identity);
// Characters of the recording field taken before the text of our own: "Startdate
// dd-MMM-yyyy CODE OPERATOR EQUIPMENT " (an empty code or operator is written "X").
std::size_t RecordingFieldTaken(const std::string& strExamination,
                                const std::string& strOperator, const std::string& strEquipment);
// The header's fields are 80 characters; EDFlib writes at most this many of each.
constexpr std::size_t EDF_PATIENT_ROOM = 77;
constexpr std::size_t EDF_RECORDING_ROOM = 64;

// A take's code and examination from its recording's header lines ("# patient CODE",
// "# examination UUID"); empty for a recording that is no take.
EdfIdentity EdfIdentityOfTake(const std::string& strHeaderLines);
