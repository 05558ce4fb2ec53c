"""A labgrid driver that opens a q7trellon link on a lab's serial port.

It binds a RawSerialPort (a device on the machine running the test) or a
NetworkSerialPort (a port exported by ser2net, RFC 2217 or raw TCP) and, once
activated, holds an open q7trellon.Link as `link`. Load it with the environment's
`imports:` (see examples/lab-env.yaml):

    imports:
      - q7trellon.labgrid_driver
"""

import attr
from labgrid.driver.common import Driver
from labgrid.factory import target_factory
from labgrid.resource import NetworkSerialPort
from labgrid.util.proxy import proxymanager

import q7trellon


@target_factory.reg_driver
@attr.s(eq=False)
class Q7TrellonDriver(Driver):
    """Drives a display module through q7trellon. rom: the ROM image of the simulated
    panel (the bundled default otherwise); strict: a failed command raises."""

    bindings = {"port": {"RawSerialPort", "NetworkSerialPort"}}
    rom = attr.ib(default=None, validator=attr.validators.optional(attr.validators.instance_of(str)))
    strict = attr.ib(default=False, validator=attr.validators.instance_of(bool))

    def __attrs_post_init__(self):
        super().__attrs_post_init__()
        self.link = None

    def port_name(self):
        """The name q7trellon opens: the device path, or rfc2217:// / tcp:// for a
        NetworkSerialPort (through labgrid's proxy when the place is remote)."""
        if isinstance(self.port, NetworkSerialPort):
            host, port = proxymanager.get_host_and_port(self.port)
            scheme = {"rfc2217": "rfc2217", "raw": "tcp"}.get(self.port.protocol)
            if scheme is None:
                raise ValueError(f"Q7TrellonDriver: unknown protocol {self.port.protocol!r}")
            if ":" in host and not host.startswith("["):
                host = f"[{host}]"
            return f"{scheme}://{host}:{port}"
        return self.port.port

    def on_activate(self):
        self.link = q7trellon.open(self.port_name(), speed=self.port.speed, rom=self.rom,
                                   strict=self.strict)

    def on_deactivate(self):
        if self.link is not None:
            self.link.close()
            self.link = None

    @Driver.check_active
    def send(self, command, timeout_ms=None):
        return self.link.send(command, timeout_ms)

    @Driver.check_active
    def send_hex(self, text, timeout_ms=None):
        return self.link.send_hex(text, timeout_ms)

    @Driver.check_active
    def run_script(self, path_or_bytes):
        self.link.run_script(path_or_bytes)

    @Driver.check_active
    def info(self):
        return self.link.info
