"""Finding, loading and preparing the plug-in library through ctypes.

The library holds one processor per process: one set of tables, read with
one table key, serves every call. This module keeps what the process has
done with it (which library file was loaded, which tables were prepared with
which key), so that a second Grouper asking for anything else is refused
instead of silently replacing the first one's tables.
"""

import ctypes
import os
import threading
from pathlib import Path

from . import tablefile
from .errors import HrgError, LibraryNotFoundError, ProcessorInUseError, ReferenceDataError

LIBRARY_VARIABLE = "HRG_LIBRARY"
KEY_VARIABLE = "HRG_TABLE_KEY"
TABLE_FILES = ("ValidationLists.csv.enc", "Lists.csv.enc", "RuleDefs.csv.enc",
               "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc")

_PACKAGE_DIR = Path(__file__).resolve().parent
# A copy of the library placed in the package when it is installed.
BUNDLED_DIR = _PACKAGE_DIR / "_native"
# python/hrg/ of a source tree, whose build is in build/.
_SOURCE_BUILD_DIR = _PACKAGE_DIR.parent.parent / "build"
# The sample tables are packed next to the library: <build>/data/sample/ in a
# build, hrg/_native/data/sample/ in an installed package.
_SAMPLE_DATA = Path("data") / "sample"

_INITIAL_BUFFER = 64 * 1024
# A response that needs more than this is not taken as a response at all.
_MAXIMUM_BUFFER = 1 << 31
_MESSAGE_BUFFER = 4096


def library_file_name():
    return "hrg.dll" if os.name == "nt" else "libhrg.so"


def find_library(explicit=None):
    """The library file: `explicit`, else $HRG_LIBRARY, else the copy
    installed with the package, else build/ of the source tree."""
    if explicit:
        return _existing(Path(explicit), "the library argument")
    named = os.environ.get(LIBRARY_VARIABLE)
    if named:
        return _existing(Path(named), "$" + LIBRARY_VARIABLE)
    places = [BUNDLED_DIR / library_file_name()]
    if (_PACKAGE_DIR.parent / "pyproject.toml").is_file():  # in a source tree
        places.append(_SOURCE_BUILD_DIR / library_file_name())
    for place in places:
        if place.is_file():
            return place.resolve()
    raise LibraryNotFoundError(
        "cannot find the hrg library: looked for " + " and ".join(str(p) for p in places)
        + "; pass library=PATH or set $" + LIBRARY_VARIABLE)


def _existing(path, source):
    if not path.is_file():
        raise LibraryNotFoundError(f"the hrg library named by {source} does not exist: {path}")
    return path.resolve()


def default_refdata(library_path):
    """The sample tables packed next to `library_path`."""
    sample = Path(library_path).parent / _SAMPLE_DATA
    if not sample.is_dir():
        raise ReferenceDataError(
            f"no default reference data: {sample} does not exist (pass refdata=DIRECTORY)")
    return sample


class Library:
    """The loaded library with the prototypes of its exports."""

    def __init__(self, path):
        self.path = path
        try:
            self._dll = ctypes.CDLL(str(path))
        except OSError as error:
            raise LibraryNotFoundError(f"cannot load the hrg library {path}: {error}") from None
        d = self._dll
        for name in ("CS_PluginName", "CS_ProtocolFormat", "CS_Description"):
            getattr(d, name).restype = ctypes.c_char_p
            getattr(d, name).argtypes = []
        for name in ("GetVersion", "CS_VersionMjr", "CS_VersionMnr"):
            getattr(d, name).restype = ctypes.c_int
            getattr(d, name).argtypes = []
        d.CS_TryPrepare.restype = ctypes.c_int
        d.CS_TryPrepare.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint64]
        d.CS_GetSchema.restype = ctypes.c_int
        d.CS_GetSchema.argtypes = [ctypes.c_char_p, ctypes.c_uint64]
        self.process = self._request_export("CS_Process")
        self.explain = self._request_export("CS_Explain")
        self._buffers = threading.local()

    def _request_export(self, name):
        """An export with CS_Process's signature, or None when the library
        has no such export."""
        try:
            export = getattr(self._dll, name)
        except AttributeError:
            return None
        export.restype = ctypes.c_int
        export.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint64]
        return export

    def text(self, name):
        return getattr(self._dll, name)().decode("utf-8")

    def number(self, name):
        return getattr(self._dll, name)()

    def try_prepare(self, prefix):
        """CS_TryPrepare: (result, message)."""
        message = ctypes.create_string_buffer(_MESSAGE_BUFFER)
        result = self._dll.CS_TryPrepare(prefix.encode(), message, _MESSAGE_BUFFER)
        return result, message.value.decode("utf-8", "replace")

    def call_whole(self, export, request):
        """The whole answer of `export` (CS_Process or CS_Explain) to the
        request bytes: the buffer of the calling thread grows and the call is
        retried until the answer and its NUL fit. ctypes releases the GIL
        during the call, so threads group in parallel."""
        buffer = getattr(self._buffers, "buffer", None)
        if buffer is None:
            buffer = self._buffers.buffer = ctypes.create_string_buffer(_INITIAL_BUFFER)
        while True:
            size = len(buffer)
            produced = export(0, request, buffer, size)
            # Below the capacity: the answer and its NUL fitted. Equal: it
            # fitted exactly or was one character too long. Above: cut.
            if 0 < produced < size:
                return ctypes.string_at(buffer, produced - 1)
            if size >= _MAXIMUM_BUFFER:
                raise HrgError("the response is larger than the 2 GiB the package accepts")
            grown = max(size * 2, produced + 2)
            buffer = self._buffers.buffer = ctypes.create_string_buffer(
                min(grown, _MAXIMUM_BUFFER))

    def schema(self):
        size = _INITIAL_BUFFER
        while True:
            buffer = ctypes.create_string_buffer(size)
            produced = self._dll.CS_GetSchema(buffer, size)
            if 0 < produced < size:
                return ctypes.string_at(buffer, produced - 1).decode("utf-8")
            if size >= _MAXIMUM_BUFFER:
                raise HrgError("the schema is larger than the 2 GiB the package accepts")
            size = min(max(size * 2, produced + 2), _MAXIMUM_BUFFER)


class _ProcessState:
    """What this process has done with the library. The table key is read by
    the library when its processor is first constructed (the first
    preparation), so it too is fixed for the process from then on."""

    def __init__(self):
        self.lock = threading.Lock()
        self.library = None
        self.key = None          # the key the processor was constructed with
        self.constructed = False
        self.refdata = None      # the tables prepared, once a preparation succeeded


_state = _ProcessState()


def prepared_library(library, refdata, key):
    """The loaded library, prepared with the tables in `refdata` read with
    `key` (None: $HRG_TABLE_KEY, else the library's default key). Prepares
    at most once per process; returns (library, refdata directory)."""
    with _state.lock:
        path = find_library(library)
        if _state.library is not None and _state.library.path != path:
            raise ProcessorInUseError(
                f"this process already uses the hrg library {_state.library.path}; it cannot "
                f"load a second one ({path}). " + _PROCESSES_HINT)
        loaded = _state.library or Library(path)
        _state.library = loaded
        directory = Path(refdata) if refdata is not None else default_refdata(path)
        _check_files(directory)
        directory = directory.resolve()
        wanted_key = key or os.environ.get(KEY_VARIABLE) or None
        if _state.constructed and wanted_key != _state.key:
            raise ProcessorInUseError(
                "the hrg library of this process already read its tables with "
                + ("another table key" if _state.key or wanted_key else "the default key")
                + "; it holds one processor per process, prepared with one key. "
                + _PROCESSES_HINT)
        if _state.refdata is not None:
            if _state.refdata != directory:
                raise ProcessorInUseError(
                    f"the hrg library of this process is prepared with the tables in "
                    f"{_state.refdata}; it holds one processor per process, so it cannot also "
                    f"group with the tables in {directory}. " + _PROCESSES_HINT)
            return loaded, directory
        _prepare(loaded, directory, key, wanted_key)
        _state.refdata = directory
        return loaded, directory


def table_key():
    """The table key the library of this process reads its tables with."""
    return _state.key or tablefile.DEFAULT_KEY


_PROCESSES_HINT = ("To group with other tables or another key, use another process (for example "
                   "concurrent.futures.ProcessPoolExecutor, or the worker processes of "
                   "hrg.dask), one Grouper in each.")


def _check_files(directory):
    if not directory.is_dir():
        raise ReferenceDataError(f"the reference-data directory {directory} does not exist")
    missing = [name for name in TABLE_FILES if not (directory / name).is_file()]
    if missing:
        raise ReferenceDataError("missing reference-data file "
                                 + ", ".join(str(directory / name) for name in missing))


def _prepare(loaded, directory, key, wanted_key):
    """CS_TryPrepare with the table key in the environment for the first
    one, which constructs the processor; the environment is restored."""
    prefix = str(directory) + os.sep
    previous = os.environ.get(KEY_VARIABLE)
    if key and not _state.constructed:
        os.environ[KEY_VARIABLE] = key
    try:
        result, message = loaded.try_prepare(prefix)
    finally:
        if not _state.constructed:
            _state.constructed = True
            _state.key = wanted_key
        if key and previous is None:
            os.environ.pop(KEY_VARIABLE, None)
        elif key:
            os.environ[KEY_VARIABLE] = previous
    if result == 1:
        return
    # The library names what failed: a LoadError's text, the files it could
    # not read, or each mode with the table entry it lacks. Tables read with
    # the wrong key look like tables that lack everything.
    reason = message or "a table file could not be read or a mode could not be initialised"
    raise ReferenceDataError(
        f"the reference data in {directory} could not be used: {reason} "
        f"(is the table key right? `hrg check {directory}` says more)")
