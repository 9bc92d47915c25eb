#include "CExaminationWnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "CGuidedBar.h"
#include "Store.h"

namespace {

constexpr Hand HANDS[] = {Hand::LEFT, Hand::RIGHT};
constexpr Position POSITIONS[] = {Position::CUN, Position::GUAN, Position::CHI, Position::OTHER};
constexpr Depth DEPTHS[] = {Depth::LIGHT, Depth::MEDIUM, Depth::DEEP, Depth::SWEEP, Depth::GUIDED};
// The grid's columns: the three positions; a take at another place is listed under the grid.
constexpr int GRID_COLUMNS = 3;

int AskItem(QWidget* pOwner, const QString& strTitle, const QStringList& items) {
    bool bOk = false;
    const QString strItem =
        QInputDialog::getItem(pOwner, QStringLiteral("Korvell"), strTitle, items, 0, false, &bOk);
    return bOk ? static_cast<int>(items.indexOf(strItem)) : -1;
}

bool AskYesNo(QWidget* pOwner, const QString& strQuestion) {
    return QMessageBox::question(pOwner, QStringLiteral("Korvell"), strQuestion) ==
           QMessageBox::Yes;
}

QString Figure(const std::optional<double>& dValue, int nDecimals) {
    return dValue && std::isfinite(*dValue) ? QString::number(*dValue, 'f', nDecimals)
                                            : QStringLiteral("--");
}

}  // namespace

QString HandText(Hand hand) {
    return hand == Hand::LEFT ? CExaminationWnd::tr("左手") : CExaminationWnd::tr("右手");
}

QString PositionText(Position position) {
    switch (position) {
        case Position::CUN:
            return CExaminationWnd::tr("寸");
        case Position::GUAN:
            return CExaminationWnd::tr("关");
        case Position::CHI:
            return CExaminationWnd::tr("尺");
        case Position::OTHER:
            return CExaminationWnd::tr("其他");
    }
    return {};
}

QString DepthText(Depth depth) {
    switch (depth) {
        case Depth::LIGHT:
            return CExaminationWnd::tr("浮");
        case Depth::MEDIUM:
            return CExaminationWnd::tr("中");
        case Depth::DEEP:
            return CExaminationWnd::tr("沉");
        case Depth::SWEEP:
            return CExaminationWnd::tr("扫压");
        case Depth::GUIDED:
            return CExaminationWnd::tr("引导");
    }
    return {};
}

CExaminationWnd::CExaminationWnd(Store& store, QWidget* pParent)
    : QWidget(pParent, Qt::Window), m_store(store), m_confirm(AskYesNo), m_choose(AskItem) {
    setWindowTitle(tr("检查"));
    auto* pLayout = new QVBoxLayout(this);

    auto* pPatient = new QGroupBox(tr("患者"), this);
    auto* pPatientForm = new QFormLayout(pPatient);
    m_editCode = new QLineEdit(pPatient);
    m_editCode->setMaxLength(PATIENT_CODE_MOST);
    m_editName = new QLineEdit(pPatient);
    m_editName->setMaxLength(PATIENT_NAME_MOST);
    m_editLatin = new QLineEdit(pPatient);
    m_editLatin->setMaxLength(PATIENT_NAME_MOST);
    m_cbSex = new QComboBox(pPatient);
    m_cbSex->addItem(tr("未知"), QString());
    m_cbSex->addItem(tr("男"), QStringLiteral("M"));
    m_cbSex->addItem(tr("女"), QStringLiteral("F"));
    m_editBirth = new QLineEdit(pPatient);
    m_editBirth->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    auto* pFind = new QPushButton(tr("查找"), pPatient);
    auto* pAdd = new QPushButton(tr("添加患者"), pPatient);
    auto* pCodeRow = new QHBoxLayout;
    pCodeRow->addWidget(m_editCode);
    pCodeRow->addWidget(pFind);
    pCodeRow->addWidget(pAdd);
    pPatientForm->addRow(tr("编号"), pCodeRow);
    pPatientForm->addRow(tr("姓名"), m_editName);
    pPatientForm->addRow(tr("拼音"), m_editLatin);
    pPatientForm->addRow(tr("性别"), m_cbSex);
    pPatientForm->addRow(tr("出生日期"), m_editBirth);
    m_listPatients = new QListWidget(pPatient);
    m_listPatients->setMaximumHeight(90);
    pPatientForm->addRow(m_listPatients);
    pLayout->addWidget(pPatient);

    auto* pExam = new QGroupBox(tr("检查"), this);
    auto* pExamForm = new QFormLayout(pExam);
    m_editConditions = new QLineEdit(pExam);
    m_editConditions->setPlaceholderText(tr("静息、体位、进食等"));
    auto* pStart = new QPushButton(tr("开始检查"), pExam);
    auto* pExamRow = new QHBoxLayout;
    pExamRow->addWidget(m_editConditions);
    pExamRow->addWidget(pStart);
    pExamForm->addRow(tr("条件"), pExamRow);
    m_lblExamination = new QLabel(tr("未开始检查"), pExam);
    pExamForm->addRow(m_lblExamination);
    m_cbHand = new QComboBox(pExam);
    for (Hand hand : HANDS) m_cbHand->addItem(HandText(hand));
    m_cbPosition = new QComboBox(pExam);
    for (Position position : POSITIONS) m_cbPosition->addItem(PositionText(position));
    m_cbDepth = new QComboBox(pExam);
    for (Depth depth : DEPTHS) m_cbDepth->addItem(DepthText(depth));
    auto* pPlaceRow = new QHBoxLayout;
    pPlaceRow->addWidget(m_cbHand);
    pPlaceRow->addWidget(m_cbPosition);
    pPlaceRow->addWidget(m_cbDepth);
    pExamForm->addRow(tr("下一次采集"), pPlaceRow);
    pLayout->addWidget(pExam);

    m_guidedBar = new CGuidedBar(this);
    m_guidedBar->hide();
    pLayout->addWidget(m_guidedBar);

    m_grid = new QTableWidget(2, GRID_COLUMNS, this);
    for (int c = 0; c < GRID_COLUMNS; ++c)
        m_grid->setHorizontalHeaderItem(c, new QTableWidgetItem(PositionText(POSITIONS[c])));
    for (int r = 0; r < 2; ++r)
        m_grid->setVerticalHeaderItem(r, new QTableWidgetItem(HandText(HANDS[r])));
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    pLayout->addWidget(m_grid, 1);

    auto* pButtons = new QHBoxLayout;
    m_btnMove = new QPushButton(tr("移到所选位置"), this);
    m_btnRemove = new QPushButton(tr("删除采集"), this);
    m_btnReport = new QPushButton(tr("检查报告…"), this);
    m_btnExport = new QPushButton(tr("导出检查…"), this);
    m_chkAnonymise = new QCheckBox(tr("匿名导出"), this);
    m_btnReview = new QPushButton(tr("回顾…"), this);
    m_btnCompare = new QPushButton(tr("比较…"), this);
    pButtons->addWidget(m_btnMove);
    pButtons->addWidget(m_btnRemove);
    pButtons->addWidget(m_btnReview);
    pButtons->addWidget(m_btnCompare);
    pButtons->addStretch(1);
    pButtons->addWidget(m_btnReport);
    pButtons->addWidget(m_chkAnonymise);
    pButtons->addWidget(m_btnExport);
    pLayout->addLayout(pButtons);
    m_lblStatus = new QLabel(this);
    m_lblStatus->setWordWrap(true);
    pLayout->addWidget(m_lblStatus);
    // Names for the controls a script or a test finds.
    const std::pair<QWidget*, const char*> NAMES[] = {
        {m_editCode, "code"},         {m_editName, "name"},       {m_editLatin, "latinName"},
        {m_cbSex, "sex"},             {m_editBirth, "birth"},     {pFind, "findPatient"},
        {pAdd, "addPatient"},         {m_editConditions, "conditions"},
        {pStart, "startExamination"}, {m_cbHand, "hand"},         {m_cbPosition, "position"},
        {m_cbDepth, "depth"},         {m_grid, "takes"},          {m_btnMove, "moveTake"},
        {m_btnRemove, "removeTake"},  {m_btnReport, "examinationReport"},
        {m_btnExport, "exportExamination"}, {m_chkAnonymise, "anonymise"},
        {m_btnReview, "reviewTake"},  {m_btnCompare, "compareTakes"}};
    for (const auto& [pWidget, pszName] : NAMES) pWidget->setObjectName(QLatin1String(pszName));

    connect(pFind, &QPushButton::clicked, this, &CExaminationWnd::OnFind);
    connect(m_editCode, &QLineEdit::returnPressed, this, &CExaminationWnd::OnFind);
    connect(pAdd, &QPushButton::clicked, this, &CExaminationWnd::OnAddPatient);
    connect(pStart, &QPushButton::clicked, this, &CExaminationWnd::OnStartExamination);
    connect(m_listPatients, &QListWidget::itemClicked, this, [this](QListWidgetItem* pItem) {
        m_editCode->setText(pItem->data(Qt::UserRole).toString());
        OnFind();
    });
    for (QComboBox* pBox : {m_cbHand, m_cbPosition, m_cbDepth})
        connect(pBox, &QComboBox::currentIndexChanged, this, &CExaminationWnd::OnPlaceChanged);
    connect(m_btnMove, &QPushButton::clicked, this, &CExaminationWnd::OnMoveTake);
    connect(m_btnRemove, &QPushButton::clicked, this, &CExaminationWnd::OnRemoveTake);
    connect(m_btnReview, &QPushButton::clicked, this, &CExaminationWnd::OnReviewTake);
    connect(m_btnCompare, &QPushButton::clicked, this, &CExaminationWnd::OnCompareTakes);
    connect(m_btnReport, &QPushButton::clicked, this, [this] {
        if (m_examination)
            emit ExaminationReportRequested(m_examination->strUuid);
    });
    connect(m_btnExport, &QPushButton::clicked, this, [this] {
        if (m_examination)
            emit ExaminationExportRequested(m_examination->strUuid, m_chkAnonymise->isChecked());
    });
    if (!m_store.IsOpen())
        SetStatus(tr("数据库未打开：%1").arg(m_store.Error()));
    else if (m_store.IsReadOnly())
        SetStatus(m_store.Notice());
}

std::optional<TakeContext> CExaminationWnd::Context() const {
    if (!m_patient || !m_examination)
        return std::nullopt;
    TakeContext context;
    context.patient = *m_patient;
    context.examination = *m_examination;
    context.place.hand = HANDS[std::max(0, m_cbHand->currentIndex())];
    context.place.position = POSITIONS[std::max(0, m_cbPosition->currentIndex())];
    context.place.depth = DEPTHS[std::max(0, m_cbDepth->currentIndex())];
    return context;
}

void CExaminationWnd::SetContext(const TakeContext& context) {
    ShowPatient(context.patient);
    m_patient = context.patient;
    m_examination = context.examination;
    const auto indexOf = [](const auto& list, auto value) {
        int i = 0;
        for (auto v : list) {
            if (v == value)
                return i;
            ++i;
        }
        return 0;
    };
    m_cbHand->setCurrentIndex(indexOf(HANDS, context.place.hand));
    m_cbPosition->setCurrentIndex(indexOf(POSITIONS, context.place.position));
    m_cbDepth->setCurrentIndex(indexOf(DEPTHS, context.place.depth));
    m_lblExamination->setText(tr("检查 %1，操作者 %2")
                                  .arg(context.examination.strStarted,
                                       context.examination.strOperator));
    RefreshTakes();
    OnPlaceChanged();
}

void CExaminationWnd::ShowPatient(const Patient& patient) {
    m_editCode->setText(patient.strCode);
    m_editName->setText(patient.strName);
    m_editLatin->setText(patient.strLatinName);
    m_cbSex->setCurrentIndex(std::max(0, m_cbSex->findData(patient.strSex)));
    m_editBirth->setText(patient.birth.isValid() ? patient.birth.toString(Qt::ISODate)
                                                 : QString());
}

void CExaminationWnd::SetStatus(const QString& strText) {
    m_lblStatus->setText(strText);
}

QString CExaminationWnd::StatusText() const {
    return m_lblStatus->text();
}

void CExaminationWnd::OnFind() {
    const QString strCode = m_editCode->text().trimmed();
    m_listPatients->clear();
    if (const std::optional<Patient> patient = m_store.FindPatient(strCode);
        patient && !strCode.isEmpty()) {
        m_patient = patient;
        ShowPatient(*patient);
        SetStatus(tr("已找到患者 %1").arg(patient->strCode));
        return;
    }
    if (!m_store.Error().isEmpty()) {
        SetStatus(m_store.Error());
        return;
    }
    for (const Patient& p : m_store.FindPatients(strCode)) {
        auto* pItem = new QListWidgetItem(p.strCode + QStringLiteral("  ") + p.strName);
        pItem->setData(Qt::UserRole, p.strCode);
        m_listPatients->addItem(pItem);
    }
    m_patient.reset();
    SetStatus(m_listPatients->count() > 0 ? tr("找到 %1 位患者").arg(m_listPatients->count())
                                          : tr("没有编号为 %1 的患者，可以添加").arg(strCode));
}

void CExaminationWnd::OnAddPatient() {
    Patient patient;
    patient.strCode = m_editCode->text().trimmed();
    patient.strName = m_editName->text().trimmed();
    patient.strLatinName = m_editLatin->text().trimmed();
    patient.strSex = m_cbSex->currentData().toString();
    const QString strBirth = m_editBirth->text().trimmed();
    if (!strBirth.isEmpty()) {
        patient.birth = ParseIsoDate(strBirth);
        if (!patient.birth.isValid()) {
            SetStatus(tr("出生日期应为 YYYY-MM-DD"));
            return;
        }
    }
    if (!m_store.AddPatient(patient)) {
        SetStatus(m_store.Error());
        return;
    }
    m_patient = patient;
    SetStatus(tr("已添加患者 %1").arg(patient.strCode));
}

void CExaminationWnd::OnStartExamination() {
    if (!m_patient) {
        SetStatus(tr("请先查找或添加患者"));
        return;
    }
    Examination examination;
    examination.nPatientId = m_patient->nId;
    examination.strConditions = m_editConditions->text().trimmed();
    if (!m_store.AddExamination(examination)) {
        SetStatus(m_store.Error());
        return;
    }
    TakeContext context;
    context.patient = *m_patient;
    context.examination = examination;
    context.place = Context() ? Context()->place : TakePlace{};
    SetContext(context);
    SetStatus(tr("检查已开始：每次观察都是本次检查的一次采集"));
    emit ContextChanged();
}

void CExaminationWnd::OnPlaceChanged() {
    const std::optional<TakeContext> context = Context();
    m_guidedBar->setVisible(context && context->place.depth == Depth::GUIDED);
    if (context)
        emit ContextChanged();
}

void CExaminationWnd::RefreshTakes() {
    m_takes.clear();
    if (m_patient && m_examination)
        for (const TakeListRow& row : m_store.ListTakes(m_patient->strCode))
            if (row.nExamination == m_examination->nId)
                m_takes.push_back(row);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < GRID_COLUMNS; ++c) {
            QStringList lines;
            for (const TakeListRow& row : m_takes)
                if (row.place.hand == HANDS[r] && row.place.position == POSITIONS[c])
                    lines << tr("%1  %2 次/分  最佳压力 %3")
                                 .arg(DepthText(row.place.depth), Figure(row.summary.dRate, 0),
                                      Figure(row.summary.dBestPressure, 0));
            m_grid->setItem(r, c, new QTableWidgetItem(lines.join(QLatin1Char('\n'))));
        }
}

QString CExaminationWnd::CellText(Hand hand, Position position) const {
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < GRID_COLUMNS; ++c)
            if (HANDS[r] == hand && POSITIONS[c] == position && m_grid->item(r, c) != nullptr)
                return m_grid->item(r, c)->text();
    return {};
}

std::optional<TakeListRow> CExaminationWnd::SelectedTake() const {
    const int r = m_grid->currentRow(), c = m_grid->currentColumn();
    if (r < 0 || c < 0)
        return std::nullopt;
    // The newest take of that cell.
    std::optional<TakeListRow> found;
    for (const TakeListRow& row : m_takes)
        if (row.place.hand == HANDS[r] && row.place.position == POSITIONS[c] &&
            (!found || row.strStarted > found->strStarted))
            found = row;
    return found;
}

void CExaminationWnd::OnMoveTake() {
    const std::optional<TakeListRow> take = SelectedTake();
    const std::optional<TakeContext> context = Context();
    if (!take || !context) {
        SetStatus(tr("请在表中选择一次采集"));
        return;
    }
    TakePlace place = context->place;
    place.depth = take->place.depth;
    if (!m_store.MoveTake(take->strTake, place)) {
        SetStatus(m_store.Error());
        return;
    }
    SetStatus(tr("采集已移到 %1 %2").arg(HandText(place.hand), PositionText(place.position)));
    RefreshTakes();
}

void CExaminationWnd::OnRemoveTake() {
    const std::optional<TakeListRow> take = SelectedTake();
    if (!take) {
        SetStatus(tr("请在表中选择一次采集"));
        return;
    }
    if (!m_confirm(this, tr("删除 %1 %2 %3 的这次采集？")
                             .arg(HandText(take->place.hand), PositionText(take->place.position),
                                  DepthText(take->place.depth))))
        return;
    if (!m_store.RemoveTake(take->strTake)) {
        SetStatus(m_store.Error());
        return;
    }
    SetStatus(tr("采集已删除"));
    RefreshTakes();
}

void CExaminationWnd::OnReviewTake() {
    const std::optional<TakeListRow> take = SelectedTake();
    if (!take) {
        SetStatus(tr("请在表中选择一次采集"));
        return;
    }
    emit ReviewRequested(take->strTake);
}

void CExaminationWnd::OnCompareTakes() {
    const std::optional<TakeListRow> take = SelectedTake();
    if (!take || !m_patient) {
        SetStatus(tr("请在表中选择一次采集"));
        return;
    }
    // The patient's other takes, by examination, newest first.
    const std::vector<TakeListRow> takes = m_store.ListTakes(m_patient->strCode);
    QStringList items;
    std::vector<QString> uuids;
    for (const Examination& exam : m_store.ExaminationsOf(m_patient->nId))
        for (const TakeListRow& row : takes)
            if (row.nExamination == exam.nId && row.strTake != take->strTake) {
                items << tr("检查 %1：%2 %3 %4，%5")
                             .arg(exam.strStarted.left(16), HandText(row.place.hand),
                                  PositionText(row.place.position), DepthText(row.place.depth),
                                  row.strStarted.mid(11, 8));
                uuids.push_back(row.strTake);
            }
    if (items.isEmpty()) {
        SetStatus(m_store.Error().isEmpty() ? tr("该患者没有其他采集可比较") : m_store.Error());
        return;
    }
    const int nChosen = m_choose(this, tr("与哪一次采集比较？"), items);
    if (nChosen < 0 || nChosen >= static_cast<int>(uuids.size()))
        return;
    emit CompareRequested(take->strTake, uuids[static_cast<std::size_t>(nChosen)]);
}
