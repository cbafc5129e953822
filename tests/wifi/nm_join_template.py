'''NetworkManager for the joining tests: python3-dbusmock's stock template, plus what joining
needs and the stock one lacks. Activations walk the device through timed states with reasons
(PREPARE, CONFIG, NEED_AUTH while the secret agent is asked, IP_CONFIG, ACTIVATED, or FAILED
then DISCONNECTED); AddAndActivateConnection2; GetPermissions that a test sets; the
AgentManager, whose registered agent is asked GetSecrets and whose key is checked against the
network's right one (a wrong key is asked for again with REQUEST_NEW, then fails with
NO_SECRETS); Device.Disconnect; strength changes as PropertiesChanged.

Test controls on the mock interface: SetPermissions(a{ss}), SetJoin(ssid, key, behaviour)
with behaviour '' (the key decides), 'out-of-range' or 'hang' (stays in CONFIG),
AddJoinMethods(device), SetStrength(access point, strength).
'''

import dbus
import dbus.service
from gi.repository import GLib

import dbusmock
from dbusmock import MOCK_IFACE
from dbusmock.templates import networkmanager as stock
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 (the stock methods become the mock's)
from dbusmock.templates.networkmanager import (ACCESS_POINT_IFACE, ACTIVE_CONNECTION_IFACE, DEVICE_IFACE,
                                                MANAGER_IFACE, MANAGER_OBJ, SETTINGS_OBJ, WIRELESS_DEVICE_IFACE,
                                                DeviceState)

BUS_NAME = stock.BUS_NAME
MAIN_OBJ = stock.MAIN_OBJ
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

AGENT_MANAGER_OBJ = MANAGER_OBJ + '/AgentManager'
AGENT_MANAGER_IFACE = MANAGER_IFACE + '.AgentManager'
AGENT_OBJ = MANAGER_OBJ + '/SecretAgent'
AGENT_IFACE = MANAGER_IFACE + '.SecretAgent'
SECURITY = '802-11-wireless-security'
ALLOW_INTERACTION, REQUEST_NEW = 0x1, 0x2
REASON_NONE, REASON_NO_SECRETS, REASON_USER, REASON_SSID_NOT_FOUND = 0, 7, 39, 53
STEP_MS = 40


class Join:
    '''What the tests set, and who registered as agent.'''
    permissions = {}
    keys = {}        # ssid bytes -> the right key
    behaviour = {}   # ssid bytes -> '', 'out-of-range' or 'hang'
    agents = {}      # identifier -> unique bus name
    count = 0
    agent_manager = None


def main_object():
    return dbusmock.get_object(MAIN_OBJ)


class AgentManager(dbus.service.Object):
    '''Registers secret agents by the caller's unique name, as NetworkManager does.'''

    # dbusmock's method lookup reads these first, then falls back to dbus-python's own.
    methods = {}
    interface = AGENT_MANAGER_IFACE

    def __init__(self, connection):
        super().__init__(connection, AGENT_MANAGER_OBJ)

    @dbus.service.method(AGENT_MANAGER_IFACE, in_signature='s', out_signature='', sender_keyword='sender')
    def Register(self, identifier, sender=None):
        main_object().log(f'Register {identifier} {sender}')
        Join.agents[str(identifier)] = sender

    @dbus.service.method(AGENT_MANAGER_IFACE, in_signature='', out_signature='', sender_keyword='sender')
    def Unregister(self, sender=None):
        main_object().log('Unregister')
        for identifier in [i for i, name in Join.agents.items() if name == sender]:
            del Join.agents[identifier]


def set_state(device, new, reason=REASON_NONE):
    old = device.Get(DEVICE_IFACE, 'State')
    device.Set(DEVICE_IFACE, 'State', dbus.UInt32(new))
    device.Set(DEVICE_IFACE, 'StateReason', (dbus.UInt32(new), dbus.UInt32(reason)))
    device.EmitSignal(DEVICE_IFACE, 'StateChanged', 'uuu', [dbus.UInt32(new), old, dbus.UInt32(reason)])


def drop_active(device):
    active = device.Get(DEVICE_IFACE, 'ActiveConnection')
    device.Set(DEVICE_IFACE, 'ActiveConnection', dbus.ObjectPath('/'))
    device.Set(WIRELESS_DEVICE_IFACE, 'ActiveAccessPoint', dbus.ObjectPath('/'))
    manager = dbusmock.get_object(MANAGER_OBJ)
    actives = manager.Get(MANAGER_IFACE, 'ActiveConnections')
    if active in actives:
        actives.remove(active)
        manager.Set(MANAGER_IFACE, 'ActiveConnections', actives)
        main_object().RemoveObject(active)


def ask_agent(settings, connection_path, flags, on_answer):
    names = list(Join.agents.values())
    if not names:
        on_answer(None)
        return
    agent = main_object().connection.get_object(names[0], AGENT_OBJ)
    agent.GetSecrets(settings, dbus.ObjectPath(connection_path), SECURITY, dbus.Array([], signature='s'),
                     dbus.UInt32(flags), dbus_interface=AGENT_IFACE, timeout=120,
                     reply_handler=on_answer, error_handler=lambda error: on_answer(None))


def walk(device, connection, active_path, access_point):
    '''The states of one activation; yields None to wait a step, or the flags of a key request.'''
    settings = connection.settings
    ssid = bytes(settings['802-11-wireless']['ssid'])
    set_state(device, DeviceState.PREPARE)
    yield None
    set_state(device, DeviceState.CONFIG)
    yield None
    behaviour = Join.behaviour.get(ssid, '')
    if behaviour == 'hang':
        return
    if behaviour == 'out-of-range':
        yield from fail(device, REASON_SSID_NOT_FOUND)
        return
    security = settings.get(SECURITY)
    if security and str(security.get('key-mgmt')) != 'owe':
        name = 'wep-key0' if str(security.get('key-mgmt')) == 'none' else 'psk'
        key = getattr(connection, 'stored_key', None)
        for flags in (ALLOW_INTERACTION, ALLOW_INTERACTION | REQUEST_NEW):
            if key is None:
                set_state(device, DeviceState.NEED_AUTH)
                answer = yield flags
                key = str(answer[SECURITY][name]) if answer and SECURITY in answer else None
                if key is None:
                    break
            if key == Join.keys.get(ssid):
                break
            key = None
        if key is None or key != Join.keys.get(ssid):
            yield from fail(device, REASON_NO_SECRETS)
            return
        if int(security.get('psk-flags', security.get('wep-key-flags', 0))) == 0:
            connection.stored_key = key  # system-owned: NetworkManager keeps it with the profile
    set_state(device, DeviceState.IP_CONFIG)
    yield None
    device.Set(WIRELESS_DEVICE_IFACE, 'ActiveAccessPoint', dbus.ObjectPath(access_point))
    main_object().SetProperty(active_path, ACTIVE_CONNECTION_IFACE, 'State', dbus.UInt32(2, variant_level=1))
    set_state(device, DeviceState.ACTIVATED)


def fail(device, reason):
    set_state(device, DeviceState.FAILED, reason)
    yield None
    drop_active(device)
    set_state(device, DeviceState.DISCONNECTED, reason)


def run(device, steps, generation, answer=None):
    '''Drives a walk; a Disconnect since it began (a new generation) ends it.'''
    if device.join_generation != generation:
        return
    try:
        wanted = steps.send(answer)
    except StopIteration:
        return
    if wanted is None:
        GLib.timeout_add(STEP_MS, lambda: run(device, steps, generation) and False)
    else:
        ask_agent(device.join_settings, device.join_connection, wanted,
                  lambda reply: run(device, steps, generation, reply))


def start(connection_path, device_path, access_point):
    device = dbusmock.get_object(device_path)
    connection = dbusmock.get_object(connection_path)
    Join.count += 1
    active_path = MANAGER_OBJ + '/ActiveConnection/join%d' % Join.count
    main_object().AddObject(active_path, ACTIVE_CONNECTION_IFACE, {
        'Devices': dbus.Array([dbus.ObjectPath(device_path)], signature='o'),
        'Connection': dbus.ObjectPath(connection_path),
        'SpecificObject': dbus.ObjectPath(access_point),
        'Id': connection.settings['connection']['id'],
        'Uuid': connection.settings['connection'].get('uuid', ''),
        'Type': '802-11-wireless',
        'State': dbus.UInt32(1),
    }, [])
    manager = dbusmock.get_object(MANAGER_OBJ)
    actives = manager.Get(MANAGER_IFACE, 'ActiveConnections')
    actives.append(dbus.ObjectPath(active_path))
    manager.Set(MANAGER_IFACE, 'ActiveConnections', actives)
    device.Set(DEVICE_IFACE, 'ActiveConnection', dbus.ObjectPath(active_path))
    device.join_generation = getattr(device, 'join_generation', 0) + 1
    device.join_settings = connection.settings
    device.join_connection = connection_path
    steps = walk(device, connection, active_path, access_point)
    generation = device.join_generation
    GLib.timeout_add(STEP_MS, lambda: run(device, steps, generation) and False)
    return dbus.ObjectPath(active_path)


def activate(_self, connection_path, device_path, access_point):
    return start(connection_path, device_path, access_point)


def add_and_activate(_self, settings, device_path, access_point, _options):
    connection_path = dbusmock.get_object(SETTINGS_OBJ).SettingsAddConnection(settings)
    active = start(connection_path, device_path, access_point)
    return (dbus.ObjectPath(connection_path), active, dbus.Dictionary({}, signature='sv'))


def permissions(_self):
    return dbus.Dictionary(Join.permissions, signature='ss')


def disconnect(device):
    if device.Get(DEVICE_IFACE, 'ActiveConnection') == '/':
        raise dbus.exceptions.DBusException('This device is not active', name=DEVICE_IFACE + '.NotActive')
    device.join_generation = getattr(device, 'join_generation', 0) + 1
    set_state(device, DeviceState.DEACTIVATING, REASON_USER)
    drop_active(device)
    set_state(device, DeviceState.DISCONNECTED, REASON_USER)


def load(mock, parameters):
    stock.load(mock, parameters)
    Join.permissions = {'org.freedesktop.NetworkManager.' + name: 'yes'
                        for name in ('network-control', 'settings.modify.system', 'settings.modify.own')}
    manager = dbusmock.get_object(MANAGER_OBJ)
    manager.AddMethod(MANAGER_IFACE, 'GetPermissions', '', 'a{ss}', permissions)
    manager.AddMethod(MANAGER_IFACE, 'ActivateConnection', 'ooo', 'o', activate)
    manager.AddMethod(MANAGER_IFACE, 'AddAndActivateConnection2', 'a{sa{sv}}ooa{sv}', 'ooa{sv}', add_and_activate)
    Join.agent_manager = AgentManager(mock.connection)


@dbus.service.method(MOCK_IFACE, in_signature='a{ss}', out_signature='')
def SetPermissions(_self, granted):
    Join.permissions.update({str(k): str(v) for k, v in granted.items()})


@dbus.service.method(MOCK_IFACE, in_signature='ayss', out_signature='')
def SetJoin(_self, ssid, key, behaviour):
    Join.keys[bytes(ssid)] = str(key)
    Join.behaviour[bytes(ssid)] = str(behaviour)


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def AddJoinMethods(_self, device_path):
    dbusmock.get_object(device_path).AddMethod(DEVICE_IFACE, 'Disconnect', '', '', disconnect)


@dbus.service.method(MOCK_IFACE, in_signature='sy', out_signature='')
def SetStrength(_self, access_point, strength):
    point = dbusmock.get_object(access_point)
    point.Set(ACCESS_POINT_IFACE, 'Strength', dbus.Byte(strength))
    point.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as',
                     [ACCESS_POINT_IFACE, {'Strength': dbus.Byte(strength, variant_level=1)}, dbus.Array([], signature='s')])
