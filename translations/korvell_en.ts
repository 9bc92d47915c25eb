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
        <source>：没有访问权限。请把当前用户加入 dialout 组（sudo usermod -aG dialout $USER），然后重新登录</source>
        <translation>: permission denied. Add your user to the dialout group (sudo usermod -aG dialout $USER), then log in again</translation>
    </message>
    <message>
        <source>：串口被占用或被其他程序锁定（%1）</source>
        <translation>: the port is in use or locked by another program (%1)</translation>
    </message>
    <message>
        <source>：无法打开（%1）</source>
        <translation>: cannot be opened (%1)</translation>
    </message>
    <message>
        <source>：设备不接受这些串口参数（%1）</source>
        <translation>: the device does not accept these line settings (%1)</translation>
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
</TS>
