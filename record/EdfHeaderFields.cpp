#include "EdfHeaderFields.h"

#include <algorithm>
#include <sstream>

namespace {

bool IsPrintableAscii(const std::string& strText) {
    return std::all_of(strText.begin(), strText.end(),
                       [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// "Startdate " "dd-MMM-yyyy" " ": the start the field always opens with.
constexpr std::size_t STARTDATE_CHARS = 10 + 11 + 1;
// The patient field: code, sex, birth date, then the name, each after a space.
constexpr std::size_t SEX_CHARS = 1 + 1;
constexpr std::size_t BIRTH_CHARS = 11 + 1;
// Leaves the name room whatever the code: EDFlib's patient field holds 77 characters.
constexpr std::size_t CODE_MOST = 48;
// An examination's code: a uuid's first group, eight digits.
constexpr std::size_t EXAMINATION_MOST = 16;

std::size_t Written(const std::string& strField) {
    return std::max<std::size_t>(1, strField.size());
}

}  // namespace

std::string EdfHeaderText(const std::string& strText) {
    if (strText.empty() || !IsPrintableAscii(strText))
        return "X";
    std::string text = strText;
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

std::string EdfPatientName(const EdfIdentity& identity) {
    if (!identity.strName.empty() && IsPrintableAscii(identity.strName))
        return EdfHeaderText(identity.strName);
    return EdfHeaderText(identity.strLatinName);
}

EdfHeaderFields EdfFieldsOf(const EdfIdentity& identity) {
    EdfHeaderFields fields;
    // The code is kept to CODE_MOST characters; the name has the rest of the field.
    fields.strCode = EdfHeaderText(identity.strPatientCode).substr(0, CODE_MOST);
    const std::size_t nTaken = fields.strCode.size() + 1 + SEX_CHARS + BIRTH_CHARS;
    fields.strName = EdfPatientName(identity).substr(0, EDF_PATIENT_ROOM - nTaken);
    const std::string examination = EdfHeaderText(identity.strExamination);
    fields.strExamination = examination.substr(0, std::min(examination.find('-'), EXAMINATION_MOST));
    const std::size_t nRoom = EDF_RECORDING_ROOM - STARTDATE_CHARS - fields.strExamination.size() -
                              1 - std::string(" Korvell").size();
    fields.strOperator = EdfHeaderText(identity.strOperator).substr(0, nRoom);
    return fields;
}

std::size_t RecordingFieldTaken(const std::string& strExamination,
                                const std::string& strOperator, const std::string& strEquipment) {
    return STARTDATE_CHARS + Written(strExamination) + 1 + Written(strOperator) + 1 +
           Written(strEquipment) + 1;
}

EdfIdentity EdfIdentityOfTake(const std::string& strHeaderLines) {
    EdfIdentity identity;
    std::istringstream lines(strHeaderLines);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto value = [&line](const std::string& key) {
            return line.substr(key.size());
        };
        if (line.rfind("# patient ", 0) == 0)
            identity.strPatientCode = value("# patient ");
        else if (line.rfind("# examination ", 0) == 0)
            identity.strExamination = value("# examination ");
    }
    return identity;
}
