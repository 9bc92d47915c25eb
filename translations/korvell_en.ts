<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>Korvell %1 版</source>
        <translation>Korvell version %1</translation>
    </message>
</context>
<context>
    <name>CAnalysisWnd</name>
    <message>
        <source>脉图分析</source>
        <translation>Pulse analysis</translation>
    </message>
    <message>
        <source>次/分</source>
        <translation>/min</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>最近一搏</source>
        <translation>Last beat</translation>
    </message>
    <message>
        <source>60 秒均值 ± SD</source>
        <translation>60 s mean ± SD</translation>
    </message>
    <message>
        <source>规律性：SDNN %1 ms，RMSSD %2 ms，不规则 %3（60 秒内 %4 搏）</source>
        <translation>Regularity: SDNN %1 ms, RMSSD %2 ms, irregular %3 (%4 beats in 60 s)</translation>
    </message>
    <message>
        <source>已接受</source>
        <translation>accepted</translation>
    </message>
    <message>
        <source>已标记：%1</source>
        <translation>flagged: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>最近一搏：第 %1 搏，%2</source>
        <translation>Last beat: beat %1, %2</translation>
    </message>
    <message>
        <source>最近一搏：%1</source>
        <translation>Last beat: %1</translation>
    </message>
    <message>
        <source>固定</source>
        <translation>fixed</translation>
    </message>
    <message>
        <source>测得</source>
        <translation>measured</translation>
    </message>
    <message>
        <source>估计中</source>
        <translation>estimating</translation>
    </message>
    <message>
        <source>采样率 %1 Hz（%2）</source>
        <translation>Sample rate %1 Hz (%2)</translation>
    </message>
    <message>
        <source>采样率 %1 Hz</source>
        <translation>Sample rate %1 Hz</translation>
    </message>
    <message>
        <source>保存报告…</source>
        <translation>Save report…</translation>
    </message>
    <message>
        <source>%1（60 秒内 %2 搏，均未接受）</source>
        <translation>%1 (%2 beats in 60 s, none accepted)</translation>
    </message>
    <message>
        <source>浮</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>沉</source>
        <translation>Deep</translation>
    </message>
    <message>
        <source>回顾…</source>
        <translation>Review…</translation>
    </message>
</context>
<context>
    <name>CAverageBeatPlot</name>
    <message>
        <source>平均脉搏波</source>
        <translation>Average beat</translation>
    </message>
    <message>
        <source>等待脉搏……</source>
        <translation>Waiting for beats…</translation>
    </message>
    <message>
        <source>平均脉搏波（最近 %1 搏）</source>
        <translation>Average beat (last %1 beats)</translation>
    </message>
</context>
<context>
    <name>CExaminationWnd</name>
    <message>
        <source>左手</source>
        <translation>Left hand</translation>
    </message>
    <message>
        <source>右手</source>
        <translation>Right hand</translation>
    </message>
    <message>
        <source>寸</source>
        <translation>Cun</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Guan</translation>
    </message>
    <message>
        <source>尺</source>
        <translation>Chi</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>浮</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>沉</source>
        <translation>Deep</translation>
    </message>
    <message>
        <source>扫压</source>
        <translation>Sweep</translation>
    </message>
    <message>
        <source>引导</source>
        <translation>Guided</translation>
    </message>
    <message>
        <source>检查</source>
        <translation>Examination</translation>
    </message>
    <message>
        <source>患者</source>
        <translation>Patient</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>男</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>女</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>添加患者</source>
        <translation>Add patient</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>拼音</source>
        <translation>Latin name</translation>
    </message>
    <message>
        <source>性别</source>
        <translation>Sex</translation>
    </message>
    <message>
        <source>出生日期</source>
        <translation>Birth date</translation>
    </message>
    <message>
        <source>静息、体位、进食等</source>
        <translation>Rest, posture, meals</translation>
    </message>
    <message>
        <source>开始检查</source>
        <translation>Start examination</translation>
    </message>
    <message>
        <source>条件</source>
        <translation>Conditions</translation>
    </message>
    <message>
        <source>未开始检查</source>
        <translation>No examination started</translation>
    </message>
    <message>
        <source>下一次采集</source>
        <translation>Next take</translation>
    </message>
    <message>
        <source>移到所选位置</source>
        <translation>Move to the chosen place</translation>
    </message>
    <message>
        <source>删除采集</source>
        <translation>Remove take</translation>
    </message>
    <message>
        <source>检查报告…</source>
        <translation>Examination report…</translation>
    </message>
    <message>
        <source>数据库未打开：%1</source>
        <translation>The database is not open: %1</translation>
    </message>
    <message>
        <source>检查 %1，操作者 %2</source>
        <translation>Examination %1, operator %2</translation>
    </message>
    <message>
        <source>已找到患者 %1</source>
        <translation>Patient %1 found</translation>
    </message>
    <message>
        <source>找到 %1 位患者</source>
        <translation>%1 patients found</translation>
    </message>
    <message>
        <source>没有编号为 %1 的患者，可以添加</source>
        <translation>No patient has the code %1; it can be added</translation>
    </message>
    <message>
        <source>出生日期应为 YYYY-MM-DD</source>
        <translation>The birth date must be YYYY-MM-DD</translation>
    </message>
    <message>
        <source>已添加患者 %1</source>
        <translation>Patient %1 added</translation>
    </message>
    <message>
        <source>请先查找或添加患者</source>
        <translation>Find or add the patient first</translation>
    </message>
    <message>
        <source>检查已开始：每次观察都是本次检查的一次采集</source>
        <translation>Examination started: every observation is a take of it</translation>
    </message>
    <message>
        <source>%1  %2 次/分  最佳压力 %3</source>
        <translation>%1  %2 /min  best pressure %3</translation>
    </message>
    <message>
        <source>请在表中选择一次采集</source>
        <translation>Choose a take in the grid</translation>
    </message>
    <message>
        <source>采集已移到 %1 %2</source>
        <translation>Take moved to %1 %2</translation>
    </message>
    <message>
        <source>删除 %1 %2 %3 的这次采集？</source>
        <translation>Remove this take at %1 %2 %3?</translation>
    </message>
    <message>
        <source>采集已删除</source>
        <translation>Take removed</translation>
    </message>
    <message>
        <source>导出检查…</source>
        <translation>Export examination…</translation>
    </message>
    <message>
        <source>匿名导出</source>
        <translation>Anonymised</translation>
    </message>
    <message>
        <source>回顾…</source>
        <translation>Review…</translation>
    </message>
    <message>
        <source>比较…</source>
        <translation>Compare…</translation>
    </message>
    <message>
        <source>检查 %1：%2 %3 %4，%5</source>
        <translation>Examination %1: %2 %3 %4, %5</translation>
    </message>
    <message>
        <source>该患者没有其他采集可比较</source>
        <translation>The patient has no other take to compare with</translation>
    </message>
    <message>
        <source>与哪一次采集比较？</source>
        <translation>Compare with which take?</translation>
    </message>
</context>
<context>
    <name>CGuidedBar</name>
    <message>
        <source>浮</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>沉</source>
        <translation>Deep</translation>
    </message>
    <message>
        <source>结束加压</source>
        <translation>End the press</translation>
    </message>
    <message>
        <source>请在传感器上无压力时调零</source>
        <translation>Zero the sensor with no pressure on it</translation>
    </message>
    <message>
        <source>缓慢加压至最深的舒适压力（最深 %1），然后放松</source>
        <translation>Press slowly to the deepest comfortable pressure (deepest %1), then ease off</translation>
    </message>
    <message>
        <source>依次在浮、中、沉三个压力下按住，每级 %1 搏或 %2 秒</source>
        <translation>Hold at light, medium and deep pressure in turn, %1 beats or %2 s each</translation>
    </message>
    <message>
        <source>三个压力均已完成</source>
        <translation>All three depths done</translation>
    </message>
    <message>
        <source>%1 %2/%3</source>
        <translation>%1 %2/%3</translation>
    </message>
</context>
<context>
    <name>CKorvellDlg</name>
    <message>
        <source>记录 %1 已关闭，未写 EDF+ 文件；可用 korvell --export-edf %1 写出。</source>
        <translation>The recording %1 is closed without its EDF+ file; write it with korvell --export-edf %1.</translation>
    </message>
    <message>
        <source>开始采集数据......</source>
        <translation>Starting acquisition......</translation>
    </message>
    <message>
        <source>监测过程中......</source>
        <translation>Monitoring......</translation>
    </message>
    <message>
        <source>监测过程被终止!</source>
        <translation>Monitoring stopped!</translation>
    </message>
    <message>
        <source>请输入正确的标定系数：(1-255)</source>
        <translation>Please enter a valid calibration factor: (1-255)</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>串口连接已断开!</source>
        <translation>Serial connection lost!</translation>
    </message>
    <message>
        <source>请选择串口号!</source>
        <translation>Please choose a serial port!</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>串口打开失败!</source>
        <translation>Opening the serial port failed!</translation>
    </message>
    <message>
        <source>端口号错误!</source>
        <translation>Wrong port number!</translation>
    </message>
    <message>
        <source>打开 %1（设备存在）</source>
        <translation>Opens %1 (device present)</translation>
    </message>
    <message>
        <source>打开 %1（找不到设备）</source>
        <translation>Opens %1 (no such device)</translation>
    </message>
    <message>
        <source>传感器无响应!</source>
        <translation>The sensor does not respond!</translation>
    </message>
    <message>
        <source>记录测量数据(&amp;R)</source>
        <translation>&amp;Record measurements</translation>
    </message>
    <message>
        <source>保存报告</source>
        <translation>Save report</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>报告未能保存：%1</source>
        <translation>The report was not saved: %1</translation>
    </message>
    <message>
        <source>检查(&amp;E)…</source>
        <translation>&amp;Examination…</translation>
    </message>
    <message>
        <source>保存检查报告</source>
        <translation>Save the examination report</translation>
    </message>
    <message>
        <source>检查报告未能保存：%1</source>
        <translation>The examination report was not saved: %1</translation>
    </message>
    <message>
        <source>导出检查到文件夹</source>
        <translation>Export the examination to a folder</translation>
    </message>
    <message>
        <source>检查未能导出：%1</source>
        <translation>The examination was not exported: %1</translation>
    </message>
    <message>
        <source>数据库无法打开：%1</source>
        <translation>The database cannot be opened: %1</translation>
    </message>
    <message>
        <source>采集已记录到 %1，但未能存入数据库：%2。下次启动时将再次存入。</source>
        <translation>The take was recorded to %1 but could not be stored in the database: %2. It will be stored at the next start.</translation>
    </message>
    <message>
        <source>数据库密码</source>
        <translation>Database password</translation>
    </message>
    <message>
        <source>%1 的密码：</source>
        <translation>Password for %1:</translation>
    </message>
    <message>
        <source>复核结果无法读取，报告按分析结果：%1</source>
        <translation>The review cannot be read; the report uses the analysis as it is: %1</translation>
    </message>
    <message>
        <source>无法创建临时文件夹</source>
        <translation>cannot make a temporary folder</translation>
    </message>
    <message>
        <source>采集无法打开：%1</source>
        <translation>The take cannot be opened: %1</translation>
    </message>
</context>
<context>
    <name>CMSComm</name>
    <message>
        <source>串口参数“%1”无效：应为“波特率,校验,数据位,停止位”，例如“256000,n,8,1”（校验 n、e、o、m 或 s；数据位 5 到 8；停止位 1、1.5 或 2）</source>
        <translation>Invalid line settings “%1”: expected “baud,parity,data bits,stop bits”, for example “256000,n,8,1” (parity n, e, o, m or s; data bits 5 to 8; stop bits 1, 1.5 or 2)</translation>
    </message>
    <message>
        <source>：串口打开时不能更改端口号</source>
        <translation>: the port cannot be changed while it is open</translation>
    </message>
    <message>
        <source>端口号 %1 无效：端口号从 1 开始</source>
        <translation>Port number %1 is invalid: port numbers start at 1</translation>
    </message>
    <message>
        <source>：串口打开时不能更改接收缓冲区大小</source>
        <translation>: the receive buffer size cannot be changed while the port is open</translation>
    </message>
    <message>
        <source>接收缓冲区大小</source>
        <translation>Receive buffer size</translation>
    </message>
    <message>
        <source>发送缓冲区大小</source>
        <translation>Transmit buffer size</translation>
    </message>
    <message>
        <source>%1 %2 无效</source>
        <translation>%1 %2 is invalid</translation>
    </message>
    <message>
        <source>InputMode %1 无效：应为 0（文本）或 1（二进制）</source>
        <translation>InputMode %1 is invalid: it must be 0 (text) or 1 (binary)</translation>
    </message>
    <message>
        <source>：串口未打开，无法发送</source>
        <translation>: the port is not open, nothing can be sent</translation>
    </message>
    <message>
        <source>：发送时设备已断开</source>
        <translation>: the device went away while sending</translation>
    </message>
    <message>
        <source>：找不到设备</source>
        <translation>: no such device</translation>
    </message>
    <message>
        <source>：设备不接受这些串口参数（%1）</source>
        <translation>: the device does not accept these line settings (%1)</translation>
    </message>
    <message>
        <source>：没有访问权限。设备属于 dialout 组：请把当前用户加入 dialout 组（sudo usermod -aG dialout $USER），然后重新登录</source>
        <translation>: permission denied. The device belongs to the dialout group: add your user to it (sudo usermod -aG dialout $USER), then log in again</translation>
    </message>
    <message>
        <source>：没有访问权限。设备 %1 属于用户 %2、组 %3，权限为 %4，当前用户不能读写它</source>
        <translation>: permission denied. Device %1 belongs to user %2, group %3, with permissions %4; the current user cannot read and write it</translation>
    </message>
    <message>
        <source>：串口已被占用：进程 %1 正在使用它（锁文件 %2）</source>
        <translation>: the port is in use: process %1 is using it (lock file %2)</translation>
    </message>
    <message>
        <source>：串口被失效的锁文件 %1 锁定：留下它的进程 %2 已不存在。</source>
        <translation>: the port is locked by the stale lock file %1: process %2, which left it, no longer exists.</translation>
    </message>
    <message>
        <source>：串口被失效的锁文件 %1 锁定：文件中没有有效的进程号。</source>
        <translation>: the port is locked by the stale lock file %1: it holds no valid process id.</translation>
    </message>
    <message>
        <source>删除该文件即可释放串口（rm %1）</source>
        <translation>Removing the file frees the port (rm %1)</translation>
    </message>
    <message>
        <source>当前用户不能删除它，请管理员删除该文件以释放串口（sudo rm %1）</source>
        <translation>The current user cannot remove it; ask an administrator to remove the file to free the port (sudo rm %1)</translation>
    </message>
    <message>
        <source>：串口已被占用或没有访问权限（%1）</source>
        <translation>: the port is in use or access is denied (%1)</translation>
    </message>
    <message>
        <source>：%1 不是串口设备（%2）</source>
        <translation>: %1 is not a serial device (%2)</translation>
    </message>
    <message>
        <source>：无法打开串口（%1）</source>
        <translation>: the port cannot be opened (%1)</translation>
    </message>
</context>
<context>
    <name>CPressurePlot</name>
    <message>
        <source>脉搏幅度 h1 与压力</source>
        <translation>Pulse amplitude h1 against pressure</translation>
    </message>
    <message>
        <source>等待脉搏……</source>
        <translation>Waiting for beats…</translation>
    </message>
    <message>
        <source>最佳压力 %1</source>
        <translation>Best pressure %1</translation>
    </message>
</context>
<context>
    <name>CRateTrendPlot</name>
    <message>
        <source>脉率（最近 5 分钟）</source>
        <translation>Pulse rate (last 5 minutes)</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>min</translation>
    </message>
    <message>
        <source>等待脉搏……</source>
        <translation>Waiting for beats…</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>不保存</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>PulseReportText</name>
    <message>
        <source>脉搏波形：%1 起的 %2 秒（标记脉搏最少的一段）</source>
        <translation>Pulse waveform: %2 s from %1 (the stretch with the fewest flagged beats)</translation>
    </message>
    <message>
        <source>Korvell 脉图报告</source>
        <translation>Korvell pulse report</translation>
    </message>
    <message>
        <source>无法生成 PDF</source>
        <translation>cannot create the PDF</translation>
    </message>
    <message>
        <source>含标记脉搏的一段：%1 起的 %2 秒，标记 %3 次</source>
        <translation>A stretch with flagged beats: %2 s from %1, %3 flagged</translation>
    </message>
    <message>
        <source>平均脉搏波（最近 %1 次有效脉搏）</source>
        <translation>Averaged beat (the last %1 accepted beats)</translation>
    </message>
    <message>
        <source>平均脉搏波</source>
        <translation>Averaged beat</translation>
    </message>
    <message>
        <source>有效脉搏不足 %1 次（%2 次），不给出平均脉搏波和参数。</source>
        <translation>Fewer than %1 accepted beats (%2): no averaged beat and no parameters.</translation>
    </message>
    <message>
        <source>脉率与节律</source>
        <translation>Rate and rhythm</translation>
    </message>
    <message>
        <source>平均脉率 %1 次/分，范围 %2 – %3 次/分</source>
        <translation>Mean rate %1 /min, range %2 – %3 /min</translation>
    </message>
    <message>
        <source>SDNN %1 ms，RMSSD %2 ms</source>
        <translation>SDNN %1 ms, RMSSD %2 ms</translation>
    </message>
    <message>
        <source>压力与脉搏幅度</source>
        <translation>Pressure and pulse amplitude</translation>
    </message>
    <message>
        <source>最佳压力 %1</source>
        <translation>Best pressure %1</translation>
    </message>
    <message>
        <source>%1 Hz（%2）</source>
        <translation>%1 Hz (%2)</translation>
    </message>
    <message>
        <source>由 --sample-rate 指定</source>
        <translation>set with --sample-rate</translation>
    </message>
    <message>
        <source>由数据到达时间测得</source>
        <translation>measured from the arrivals</translation>
    </message>
    <message>
        <source>观察时间</source>
        <translation>Observed</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>端口与设备</source>
        <translation>Port and device</translation>
    </message>
    <message>
        <source>采样率</source>
        <translation>Sample rate</translation>
    </message>
    <message>
        <source>未记录到文件的观察</source>
        <translation>an observation not recorded to a file</translation>
    </message>
    <message>
        <source>来源：%1</source>
        <translation>Source: %1</translation>
    </message>
    <message>
        <source>第 %1 页，共 %2 页</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>脉图参数（有效脉搏的均值 ± 标准差）</source>
        <translation>Pulse-graph parameters (mean ± SD of the accepted beats)</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>含义</source>
        <translation>Meaning</translation>
    </message>
    <message>
        <source>均值 ± 标准差</source>
        <translation>Mean ± SD</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>脉搏数</source>
        <translation>Beats</translation>
    </message>
    <message>
        <source>高度从起点与下一起点的连线量起；w 取在主波高度的 2/3 处。</source>
        <translation>Heights are measured from the line joining the onset to the next onset; w is taken at 2/3 of h1.</translation>
    </message>
    <message>
        <source>信号质量</source>
        <translation>Signal quality</translation>
    </message>
    <message>
        <source>脉搏 %1 次：有效 %2 次，标记 %3 次</source>
        <translation>%1 beats: %2 accepted, %3 flagged</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>数据中断共 %1 s</source>
        <translation>Data lost in gaps: %1 s</translation>
    </message>
    <message>
        <source>一次脉搏可有多个标记原因；标记的脉搏不计入均值。</source>
        <translation>A beat may be flagged for several reasons; flagged beats are left out of the means.</translation>
    </message>
    <message>
        <source>主波幅度</source>
        <translation>systolic peak height</translation>
    </message>
    <message>
        <source>重搏前波幅度</source>
        <translation>tidal wave height</translation>
    </message>
    <message>
        <source>降中峡幅度</source>
        <translation>dicrotic notch height</translation>
    </message>
    <message>
        <source>重搏波幅度</source>
        <translation>dicrotic wave height</translation>
    </message>
    <message>
        <source>重搏波高于降中峡</source>
        <translation>dicrotic wave above the notch</translation>
    </message>
    <message>
        <source>脉动周期</source>
        <translation>period</translation>
    </message>
    <message>
        <source>起点至主波峰</source>
        <translation>onset to systolic peak</translation>
    </message>
    <message>
        <source>起点至降中峡</source>
        <translation>onset to notch</translation>
    </message>
    <message>
        <source>降中峡至下一起点</source>
        <translation>notch to next onset</translation>
    </message>
    <message>
        <source>主波 2/3 高处宽度</source>
        <translation>main wave width at 2/3 h1</translation>
    </message>
    <message>
        <source>重搏前波与主波之比</source>
        <translation>tidal wave to peak</translation>
    </message>
    <message>
        <source>降中峡与主波之比</source>
        <translation>notch to peak</translation>
    </message>
    <message>
        <source>重搏波与主波之比</source>
        <translation>dicrotic wave to peak</translation>
    </message>
    <message>
        <source>主波宽度与周期之比</source>
        <translation>width to period</translation>
    </message>
    <message>
        <source>主波时间与周期之比</source>
        <translation>time to peak to period</translation>
    </message>
    <message>
        <source>收缩期面积</source>
        <translation>systolic area</translation>
    </message>
    <message>
        <source>舒张期面积</source>
        <translation>diastolic area</translation>
    </message>
    <message>
        <source>原始值</source>
        <translation>raw</translation>
    </message>
    <message>
        <source>原始值·s</source>
        <translation>raw·s</translation>
    </message>
    <message>
        <source>脉搏波形</source>
        <translation>Pulse waveform</translation>
    </message>
    <message>
        <source>脉搏 %1 次，均未接受</source>
        <translation>%1 beats, none accepted</translation>
    </message>
    <message>
        <source>节律不齐 %1 %（%2 次）</source>
        <translation>Irregular %1 % (%2 events)</translation>
    </message>
    <message>
        <source>压力（原始值）；纵轴：h1，带状为其分布</source>
        <translation>Pressure (raw); up: h1, the band its spread</translation>
    </message>
    <message>
        <source>%1 次有效脉搏%2，不计入 h4、h5、t4、t5。</source>
        <translation>%1 accepted beats with %2 are left out of h4, h5, t4 and t5.</translation>
    </message>
    <message>
        <source>Korvell 检查报告</source>
        <translation>Korvell examination report</translation>
    </message>
    <message>
        <source>患者</source>
        <translation>Patient</translation>
    </message>
    <message>
        <source>%1 岁</source>
        <translation>%1 years</translation>
    </message>
    <message>
        <source>检查时间</source>
        <translation>Examined</translation>
    </message>
    <message>
        <source>检查者</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>采集次数</source>
        <translation>Takes</translation>
    </message>
    <message>
        <source>各部位与深度的脉图参数（有效脉搏的均值）</source>
        <translation>Pulse-graph parameters by position and depth (means of accepted beats)</translation>
    </message>
    <message>
        <source>部位</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>深度</source>
        <translation>Depth</translation>
    </message>
    <message>
        <source>有效脉搏</source>
        <translation>Accepted</translation>
    </message>
    <message>
        <source>脉率 /min</source>
        <translation>Rate /min</translation>
    </message>
    <message>
        <source>最佳压力</source>
        <translation>Best pressure</translation>
    </message>
    <message>
        <source>本次检查尚无采集。</source>
        <translation>This examination has no takes yet.</translation>
    </message>
    <message>
        <source>六部平均脉搏波</source>
        <translation>Averaged beats of the six positions</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>检查条件：%1</source>
        <translation>Conditions: %1</translation>
    </message>
    <message>
        <source>患者备注：%1</source>
        <translation>Patient notes: %1</translation>
    </message>
    <message>
        <source>检查与取脉</source>
        <translation>Examination and take</translation>
    </message>
    <message>
        <source>全部（%1 次）</source>
        <translation>All (%1)</translation>
    </message>
    <message>
        <source>%1（%2 次）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>各层为该层有效脉搏的均值；高度从脉搏起点（足）与下一起点的连线量起。</source>
        <translation>Each level: the mean of its accepted beats; heights are measured from the line joining a beat&apos;s foot to the next.</translation>
    </message>
    <message>
        <source>左手</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右手</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>寸</source>
        <translation>Cun</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Guan</translation>
    </message>
    <message>
        <source>尺</source>
        <translation>Chi</translation>
    </message>
    <message>
        <source>其他部位</source>
        <translation>Other position</translation>
    </message>
    <message>
        <source>浮</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>沉</source>
        <translation>Deep</translation>
    </message>
    <message>
        <source>压力扫描</source>
        <translation>Pressure sweep</translation>
    </message>
    <message>
        <source>浮中沉引导</source>
        <translation>Guided light, medium, deep</translation>
    </message>
    <message>
        <source>男</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>女</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>已按复核结果：%1 搏经修改</source>
        <translation>As reviewed: %1 beats changed</translation>
    </message>
</context>
<context>
    <name>PulseWords</name>
    <message>
        <source>节律不齐</source>
        <translation>irregular</translation>
    </message>
    <message>
        <source>削波</source>
        <translation>clipped</translation>
    </message>
    <message>
        <source>幅度异常</source>
        <translation>amplitude</translation>
    </message>
    <message>
        <source>形态异常</source>
        <translation>shape</translation>
    </message>
    <message>
        <source>早搏</source>
        <translation>premature</translation>
    </message>
    <message>
        <source>伪迹</source>
        <translation>artefact</translation>
    </message>
    <message>
        <source>无降中峡</source>
        <translation>no notch</translation>
    </message>
    <message>
        <source>未检测到脉搏</source>
        <translation>no pulse found</translation>
    </message>
    <message>
        <source>节律始终不齐，不计为早搏</source>
        <translation>Irregular throughout, not counted as premature beats</translation>
    </message>
    <message>
        <source>早搏 %1 次（每分钟 %2 次），长间歇 %3 次（每分钟 %4 次）</source>
        <translation>Premature beats %1 (%2 a minute), pauses %3 (%4 a minute)</translation>
    </message>
    <message>
        <source>压力未变化：逐渐加压再减压，找出脉搏最强的压力（压力至少需变化 %1，即量程的 %2 %；目前 %3）</source>
        <translation>The pressure has not changed: press gradually harder, then softer, to find where the pulse is strongest (over at least %1 raw, %2 % of the sensor&apos;s range; so far %3)</translation>
    </message>
</context>
<context>
    <name>Recorder</name>
    <message>
        <source>EDF+ 文件写入失败（%1）：%2</source>
        <translation>Writing the EDF+ file failed (%1): %2</translation>
    </message>
    <message>
        <source>无法创建记录文件夹（%1）：%2</source>
        <translation>Cannot create the recording folder (%1): %2</translation>
    </message>
    <message>
        <source>无法创建记录文件（%1）：%2</source>
        <translation>Cannot create the recording file (%1): %2</translation>
    </message>
    <message>
        <source>记录文件写入失败，记录已停止（%1）：%2</source>
        <translation>Writing the recording failed; recording has stopped (%1): %2</translation>
    </message>
</context>
<context>
    <name>Resources</name>
    <message>
        <source>采样波形</source>
        <translation>Sampled waveform</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>打开设备</source>
        <translation>Open device</translation>
    </message>
    <message>
        <source>开始观察</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止观察</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>静态压力</source>
        <translation>Static pressure</translation>
    </message>
    <message>
        <source>标定设置</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>标定系数:</source>
        <translation>Factor:</translation>
    </message>
    <message>
        <source>标定</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>校零</source>
        <translation>Zero</translation>
    </message>
    <message>
        <source>SV-4405脉搏传感器</source>
        <translation>SV-4405 Pulse Sensor</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关于 Korvell</source>
        <translation>About Korvell</translation>
    </message>
    <message>
        <source>关于 Korvell(&amp;A)...</source>
        <translation>&amp;About Korvell...</translation>
    </message>
    <message>
        <source>缩放X轴向</source>
        <translation>Zoom X axis</translation>
    </message>
    <message>
        <source>缩放Y轴向</source>
        <translation>Zoom Y axis</translation>
    </message>
    <message>
        <source>翻屏显示</source>
        <translation>Page flip</translation>
    </message>
    <message>
        <source>滚动显示</source>
        <translation>Scrolling</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>缩放模式</source>
        <translation>Zoom axis</translation>
    </message>
    <message>
        <source>波形显示</source>
        <translation>Display mode</translation>
    </message>
    <message>
        <source>标记脉搏起点</source>
        <translation>Mark beat onsets</translation>
    </message>
    <message>
        <source>脉图分析...</source>
        <translation>Pulse analysis...</translation>
    </message>
</context>
<context>
    <name>ReviewStrings</name>
    <message>
        <source>回顾 - %1</source>
        <translation>Review - %1</translation>
    </message>
    <message>
        <source>比较 - %1 与 %2</source>
        <translation>Compare - %1 and %2</translation>
    </message>
    <message>
        <source>%1 s 处的一搏</source>
        <translation>Beat at %1 s</translation>
    </message>
    <message>
        <source>不规则</source>
        <translation>irregular</translation>
    </message>
    <message>
        <source>削顶</source>
        <translation>clipped</translation>
    </message>
    <message>
        <source>幅度异常</source>
        <translation>amplitude</translation>
    </message>
    <message>
        <source>形态异常</source>
        <translation>shape</translation>
    </message>
    <message>
        <source>早搏</source>
        <translation>premature</translation>
    </message>
    <message>
        <source>伪迹</source>
        <translation>artefact</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>分析标记：%1</source>
        <translation>Flagged by the analysis: %1</translation>
    </message>
    <message>
        <source>已剔除</source>
        <translation>rejected</translation>
    </message>
    <message>
        <source>已添加</source>
        <translation>added</translation>
    </message>
    <message>
        <source>已移动</source>
        <translation>moved</translation>
    </message>
    <message>
        <source>已接受</source>
        <translation>accepted</translation>
    </message>
    <message>
        <source>回顾：%1</source>
        <translation>Review: %1</translation>
    </message>
    <message>
        <source>无降中峡</source>
        <translation>no notch</translation>
    </message>
    <message>
        <source>%1 搏，计入 %2 搏</source>
        <translation>%1 beats, %2 counted</translation>
    </message>
    <message>
        <source>未检测到脉搏</source>
        <translation>no pulse found</translation>
    </message>
    <message>
        <source>平均脉率 %1 次/分</source>
        <translation>Mean rate %1 /min</translation>
    </message>
    <message>
        <source>SDNN %1 ms，RMSSD %2 ms</source>
        <translation>SDNN %1 ms, RMSSD %2 ms</translation>
    </message>
    <message>
        <source>不规则 %1 %</source>
        <translation>Irregular %1 %</translation>
    </message>
    <message>
        <source>早搏 %1 次，停搏 %2 次</source>
        <translation>Premature beats %1, pauses %2</translation>
    </message>
    <message>
        <source>节律全程不规则</source>
        <translation>Irregular throughout</translation>
    </message>
    <message>
        <source>最佳压力 %1</source>
        <translation>Best pressure %1</translation>
    </message>
    <message>
        <source>压力未扫过足够范围，无压力—幅度曲线</source>
        <translation>The pressure was not swept over enough of a range: no pressure-amplitude curve</translation>
    </message>
    <message>
        <source>更正：剔除 %1，添加 %2，移动 %3</source>
        <translation>Corrections: %1 rejected, %2 added, %3 moved</translation>
    </message>
    <message>
        <source>正在分析…</source>
        <translation>Analysing…</translation>
    </message>
    <message>
        <source>无法回顾 %1：%2</source>
        <translation>Cannot review %1: %2</translation>
    </message>
    <message>
        <source>更正未保存：%1</source>
        <translation>Corrections not saved: %1</translation>
    </message>
    <message>
        <source>注意：%1</source>
        <translation>Note: %1</translation>
    </message>
    <message>
        <source>%1 项已保存的更正找不到对应的搏动，未应用</source>
        <translation>%1 saved corrections no longer find their beat and were not applied</translation>
    </message>
    <message>
        <source>更正尚未保存。关闭前保存吗？</source>
        <translation>The corrections are not saved yet. Save them before closing?</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
    <message>
        <source>按 h1 缩放</source>
        <translation>Scaled to h1</translation>
    </message>
    <message>
        <source>平均搏动（足点对齐）</source>
        <translation>Averaged beats (aligned at the foot)</translation>
    </message>
    <message>
        <source>压力—幅度曲线</source>
        <translation>Pressure-amplitude curve</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>差值 (B−A)</source>
        <translation>Difference (B−A)</translation>
    </message>
    <message>
        <source>脉率（次/分）</source>
        <translation>Rate (/min)</translation>
    </message>
    <message>
        <source>早搏（次）</source>
        <translation>Premature beats</translation>
    </message>
    <message>
        <source>最佳压力</source>
        <translation>Best pressure</translation>
    </message>
    <message>
        <source>%1：h1 %2，h3/h1 %3（%4 搏）</source>
        <translation>%1: h1 %2, h3/h1 %3 (%4 beats)</translation>
    </message>
    <message>
        <source>浮取</source>
        <translation>light</translation>
    </message>
    <message>
        <source>中取</source>
        <translation>medium</translation>
    </message>
    <message>
        <source>沉取</source>
        <translation>deep</translation>
    </message>
    <message>
        <source>复核已保存到文件，但未能存入数据库：%1</source>
        <translation>The review is saved to its files but could not be stored in the database: %1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>%1：没有可用的显示器，无法打开窗口。请设置 DISPLAY（例如 DISPLAY=:0），或在 Xvfb 下运行：xvfb-run %1</source>
        <translation>%1: no display is available, so the window cannot open. Set DISPLAY (for example DISPLAY=:0), or run it under Xvfb: xvfb-run %1</translation>
    </message>
</context>
</TS>
