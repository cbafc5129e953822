#!/usr/bin/python3
"""A private system bus with NetworkManager emulated by python3-dbusmock, for the wireless tests.

usage: nm_mock.py SCENARIO LOGFILE
Starts the bus and, except for the scenario "bare", the mock (nm_join_template.py, which logs
every call it receives to LOGFILE); sets up the scenario, prints "READY <bus address>" and
serves until standard input closes. Each line of input before that is a command:
  strength ACCESS_POINT N      the access point's strength becomes N
  remove DEVICE ACCESS_POINT   the access point goes
  permit PERMISSION ANSWER     GetPermissions answers ANSWER (yes, no, auth) for PERMISSION
answered by a line "OK" once done.
"""

import os
import shutil
import subprocess
import sys

import dbus
import dbusmock
from dbusmock import DBusTestCase

NM = 'org.freedesktop.NetworkManager'
WIRELESS = NM + '.Device.Wireless'
AP = NM + '.AccessPoint'
ACTIVATED = 100
DISCONNECTED = 30
INFRA, FREQ, RATE = 2, 2437, 54000

# NM80211ApSecurityFlags
PAIR_TKIP, PAIR_CCMP, GROUP_TKIP, GROUP_CCMP = 0x4, 0x8, 0x40, 0x80
PSK, EAP, SAE = 0x100, 0x200, 0x400


class Scenario:
    def __init__(self, bus):
        self.bus = bus
        self.mock = dbus.Interface(bus.get_object(NM, '/org/freedesktop/NetworkManager'), dbusmock.MOCK_IFACE)
        self.settings = dbus.Interface(bus.get_object(NM, '/org/freedesktop/NetworkManager/Settings'),
                                       NM + '.Settings')
        self.count = 0

    def device(self, name, interface, state, perm_address):
        path = self.mock.AddWiFiDevice(name, interface, state)
        self.mock.SetProperty(path, WIRELESS, 'PermHwAddress', dbus.String(perm_address, variant_level=1))
        device = dbus.Interface(self.bus.get_object(NM, path), dbusmock.MOCK_IFACE)
        device.AddProperty(WIRELESS, 'ActiveAccessPoint', dbus.ObjectPath('/', variant_level=1))
        return path

    def access_point(self, device, ssid, bssid, strength, privacy=False, wpa=0, rsn=0):
        """ssid is bytes; the template's helper takes text, so Ssid and the flags are set afterwards."""
        self.count += 1
        path = self.mock.AddAccessPoint(device, 'ap%d' % self.count, 'x', bssid, INFRA, FREQ, RATE, strength, 0)
        self.mock.SetProperty(path, AP, 'Ssid', dbus.ByteArray(ssid, variant_level=1))
        for name, value in (('Flags', 1 if privacy or wpa or rsn else 0), ('WpaFlags', wpa), ('RsnFlags', rsn)):
            self.mock.SetProperty(path, AP, name, dbus.UInt32(value, variant_level=1))
        return path

    def profile(self, name, ssid, security=None):
        settings = {'connection': {'id': name, 'type': '802-11-wireless'},
                    '802-11-wireless': {'ssid': dbus.ByteArray(ssid)}}
        if security:
            settings['802-11-wireless-security'] = security
        return self.settings.AddConnection(settings)

    def join(self, ssid, key, behaviour=''):
        self.mock.SetJoin(dbus.ByteArray(ssid), key, behaviour)

    def connect(self, device, connection, access_point):
        active = self.mock.AddActiveConnection([device], connection, access_point, 'c%d' % self.count, 2)
        self.mock.SetProperty(device, WIRELESS, 'ActiveAccessPoint', dbus.ObjectPath(access_point, variant_level=1))
        return active


def report(s):
    """Two Wi-Fi devices and a wired one; wlan0 connected to Casa (64), which it also sees through a stronger BSSID (81)."""
    s.mock.AddEthernetDevice('eth0', 'eth0', ACTIVATED)
    wlan0 = s.device('wlan0', 'wlan0', ACTIVATED, '02:00:00:00:00:01')
    wlan1 = s.device('wlan1', 'wlan1', DISCONNECTED, '02:00:00:00:00:02')
    s.access_point(wlan0, 'Café Aberto'.encode(), '00:11:22:33:44:01', 40)
    s.access_point(wlan0, b'Vizinho', '00:11:22:33:44:02', 20, privacy=True)
    s.access_point(wlan0, b'Antiga', '00:11:22:33:44:03', 55, wpa=PAIR_TKIP | GROUP_TKIP | PSK)
    casa = s.access_point(wlan0, b'Casa', '00:1A:2B:3C:4D:60', 64, rsn=PAIR_CCMP | GROUP_CCMP | PSK)
    s.access_point(wlan0, b'Empresa', '00:11:22:33:44:05', 90, rsn=PAIR_CCMP | GROUP_CCMP | EAP)
    s.access_point(wlan0, b'Casa', '00:1A:2B:3C:4D:5F', 81, rsn=PAIR_CCMP | GROUP_CCMP | PSK)
    s.access_point(wlan0, b'Moderna', '00:11:22:33:44:07', 33, rsn=PAIR_CCMP | GROUP_CCMP | SAE)
    s.access_point(wlan1, b'Oficina', '00:11:22:33:44:08', 66, privacy=True)
    s.access_point(wlan1, b'\xff\xfeRede', '00:11:22:33:44:09', 100)
    s.connect(wlan0, s.profile('Casa', b'Casa', {'key-mgmt': 'wpa-psk'}), casa)
    s.profile('Oficina', b'Oficina', {'key-mgmt': 'none', 'auth-alg': 'shared'})


def many(s):
    """One device that sees 200 access points (100 networks of two BSSIDs) and has 20 saved networks."""
    wlan0 = s.device('wlan0', 'wlan0', DISCONNECTED, '02:00:00:00:00:01')
    for i in range(200):
        network = i % 100
        s.access_point(wlan0, b'Rede %03d' % network, '00:11:22:33:%02X:%02X' % (i // 256, i % 256), i % 101,
                       rsn=(PAIR_CCMP | GROUP_CCMP | PSK) if network % 2 else 0)
    for network in range(0, 100, 5):
        s.profile('Perfil %d' % network, b'Rede %03d' % network)


def crowd(s):
    """One device that sees 2000 access points (1000 networks of two BSSIDs), for the benchmark. They
    are added as plain objects and listed once: the template's helper republishes the whole list for
    each, which would take minutes."""
    wlan0 = s.device('wlan0', 'wlan0', DISCONNECTED, '02:00:00:00:00:01')
    paths = []
    for i in range(2000):
        path = '/org/freedesktop/NetworkManager/AccessPoint/crowd%d' % i
        rsn = (PAIR_CCMP | GROUP_CCMP | PSK) if i % 2 else 0
        s.mock.AddObject(path, AP, {
            'Ssid': dbus.ByteArray(b'Rede %04d' % (i % 1000)), 'HwAddress': '00:11:22:%02X:%02X:%02X' % (i >> 16, (i >> 8) & 255, i & 255),
            'Flags': dbus.UInt32(1 if rsn else 0), 'WpaFlags': dbus.UInt32(0), 'RsnFlags': dbus.UInt32(rsn),
            'Strength': dbus.Byte(i % 101), 'Frequency': dbus.UInt32(FREQ), 'MaxBitrate': dbus.UInt32(RATE),
            'Mode': dbus.UInt32(INFRA), 'LastSeen': dbus.Int32(1)}, [])
        paths.append(dbus.ObjectPath(path))
    s.mock.SetProperty(wlan0, WIRELESS, 'AccessPoints', dbus.Array(paths, signature='o', variant_level=1))


def without_object_manager(s):
    """The report scenario from a service whose objects can only be read one by one."""
    report(s)
    root = dbus.Interface(s.bus.get_object(NM, '/org/freedesktop'), dbusmock.MOCK_IFACE)
    root.AddMethod('org.freedesktop.DBus.ObjectManager', 'GetManagedObjects', '', 'a{oa{sa{sv}}}',
                   'raise dbus.exceptions.DBusException("no", name="org.freedesktop.DBus.Error.UnknownMethod")')


def odd(s):
    """Answers a client must survive: a 40-octet SSID, a strength of the wrong type and one out of
    range, an unreadable BSSID, and an access point listed that no longer exists."""
    wlan0 = s.device('wlan0', 'wlan0', ACTIVATED, '02:00:00:00:00:01')
    long_name = s.access_point(wlan0, b'X' * 40, 'not a mac', 70)
    s.mock.SetProperty(long_name, AP, 'Strength', dbus.String('strong', variant_level=1))
    loud = s.access_point(wlan0, b'Y', '00:11:22:33:44:55', 50)
    s.mock.SetProperty(loud, AP, 'Strength', dbus.UInt32(300, variant_level=1))
    gone = dbus.ObjectPath('/org/freedesktop/NetworkManager/AccessPoint/gone')
    s.mock.SetProperty(wlan0, WIRELESS, 'AccessPoints',
                       dbus.Array([long_name, gone, loud], signature='o', variant_level=1))
    s.connect(wlan0, s.profile('Longo', b'X' * 40), long_name)


def hung(s):
    """Three Wi-Fi devices whose properties are answered only after the client's call timeout."""
    for i in range(3):
        path = s.device('wlan%d' % i, 'wlan%d' % i, DISCONNECTED, '02:00:00:00:01:%02X' % i)
        device = dbus.Interface(s.bus.get_object(NM, path), dbusmock.MOCK_IFACE)
        device.AddMethod('org.freedesktop.DBus.Properties', 'GetAll', 's', 'a{sv}',
                         'import time; time.sleep(6); ret = {}')


def joining(s):
    """wlan0 (not connected) sees Casa (WPA2, key "segredo123", 60) twice, Loja (WPA3, 45),
    Aberta (open, 35), Longe (WPA2, out of range when tried), Lenta (open, never settles),
    Empresa (802.1X) and Oficina (WEP, saved with its key); Antiga and Casa are saved too."""
    wlan0 = s.device('wlan0', 'wlan0', DISCONNECTED, '02:00:00:00:00:01')
    s.mock.AddJoinMethods(wlan0)
    s.access_point(wlan0, b'Casa', '00:1A:2B:3C:4D:01', 60, rsn=PAIR_CCMP | GROUP_CCMP | PSK)
    s.access_point(wlan0, b'Loja', '00:1A:2B:3C:4D:02', 45, rsn=PAIR_CCMP | GROUP_CCMP | SAE)
    s.access_point(wlan0, b'Aberta', '00:1A:2B:3C:4D:03', 35)
    s.access_point(wlan0, b'Longe', '00:1A:2B:3C:4D:04', 12, rsn=PAIR_CCMP | GROUP_CCMP | PSK)
    s.access_point(wlan0, b'Lenta', '00:1A:2B:3C:4D:05', 20)
    s.access_point(wlan0, b'Empresa', '00:1A:2B:3C:4D:06', 70, rsn=PAIR_CCMP | GROUP_CCMP | EAP)
    s.access_point(wlan0, b'Casa', '00:1A:2B:3C:4D:07', 30, rsn=PAIR_CCMP | GROUP_CCMP | PSK)
    for ssid, key, behaviour in ((b'Casa', 'segredo123', ''), (b'Loja', 'loja2024', ''), (b'Longe', 'x', 'out-of-range'),
                                 (b'Lenta', '', 'hang')):
        s.join(ssid, key, behaviour)
    s.profile('Casa', b'Casa', {'key-mgmt': 'wpa-psk', 'psk-flags': dbus.UInt32(1)})
    s.profile('Casa antiga', b'Casa', {'key-mgmt': 'wpa-psk'})


SCENARIOS = {'joining': joining, 'report': report, 'many': many, 'crowd': crowd, 'odd': odd, 'hung': hung,
             'empty': lambda s: None, 'report-without-object-manager': without_object_manager}


def serve(s):
    for line in sys.stdin:
        words = line.split()
        if words[:1] == ['strength']:
            s.mock.SetStrength(words[1], dbus.Byte(int(words[2])))
        elif words[:1] == ['permit']:
            s.mock.SetPermissions({'org.freedesktop.NetworkManager.' + words[1]: words[2]})
        elif words[:1] == ['remove']:
            s.mock.RemoveAccessPoint(words[1], words[2])
        print('OK', flush=True)


def main():
    scenario, logfile = sys.argv[1], sys.argv[2]
    DBusTestCase.start_system_bus()
    # The bus's configuration folder: dbusmock's own tear-down forgets it and leaves it in /tmp.
    datadir = os.path.dirname(DBusTestCase.get_services_dir(system_bus=True))
    mock = None
    try:
        if scenario != 'bare':
            template = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'nm_join_template.py')
            mock = subprocess.Popen([sys.executable, '-m', 'dbusmock', '--system', '--template', template,
                                     '--logfile', logfile], stdout=subprocess.DEVNULL)
            DBusTestCase.wait_for_bus_object(NM, '/org/freedesktop/NetworkManager', system_bus=True)
            SCENARIOS[scenario](Scenario(DBusTestCase.get_dbus(system_bus=True)))
        print('READY', os.environ['DBUS_SYSTEM_BUS_ADDRESS'], flush=True)
        if mock:
            serve(Scenario(DBusTestCase.get_dbus(system_bus=True)))
        else:
            sys.stdin.read()
    finally:
        if mock:
            mock.terminate()
            mock.wait()
        DBusTestCase.tearDownClass()
        shutil.rmtree(datadir, ignore_errors=True)


if __name__ == '__main__':
    main()
