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
    <name>CKorvellDlg</name>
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
        <source>：发送失败（%1）</source>
        <translation>: sending failed (%1)</translation>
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
    <name>Recorder</name>
    <message>
        <source>EDF+ 文件写入失败：%1</source>
        <translation>Writing the EDF+ file failed: %1</translation>
    </message>
    <message>
        <source>无法创建记录文件夹：%1</source>
        <translation>Cannot create the recording folder: %1</translation>
    </message>
    <message>
        <source>无法创建记录文件：%1</source>
        <translation>Cannot create the recording file: %1</translation>
    </message>
    <message>
        <source>记录文件写入失败，记录已停止：%1</source>
        <translation>Writing the recording failed; recording has stopped: %1</translation>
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
</context>
<context>
    <name>main</name>
    <message>
        <source>%1：没有可用的显示器，无法打开窗口。请设置 DISPLAY（例如 DISPLAY=:0），或在 Xvfb 下运行：xvfb-run %1</source>
        <translation>%1: no display is available, so the window cannot open. Set DISPLAY (for example DISPLAY=:0), or run it under Xvfb: xvfb-run %1</translation>
    </message>
</context>
</TS>
