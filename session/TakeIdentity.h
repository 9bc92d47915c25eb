// A take's identity as the files that name it need it: the report's header and the EDF+
// header, from the patient, the examination and the place. The CSV carries only the code.
#pragma once

#include "EdfHeaderFields.h"
#include "ReportInput.h"
#include "StoreTypes.h"

ReportIdentity ReportIdentityOf(const Patient& patient, const Examination& examination,
                                const TakePlace& place);
EdfIdentity EdfIdentityOf(const Patient& patient, const Examination& examination);
// The patient as an export without name or birth date gives it: EDF+'s "X" for the name,
// the birth date not known, the code and sex kept.
Patient Anonymised(const Patient& patient);
