"""The package's exceptions."""


class HrgError(Exception):
    """Base class of every error the package raises itself."""


class LibraryNotFoundError(HrgError, OSError):
    """The hrg library cannot be found or loaded."""


class ReferenceDataError(HrgError):
    """The reference data cannot be used: a missing file, a table that names
    an entry that does not exist (the library's message), a mode that cannot
    be initialised."""


class ProcessorInUseError(HrgError):
    """The process's library is already prepared with other tables, another
    key, or is another library file: it holds one processor per process."""


class MissingExportError(HrgError, NotImplementedError):
    """The loaded library lacks an export the call needs."""


class HrgWarning(UserWarning):
    """Something about the input that does not stop the grouping: columns
    that are ignored or were matched without regard to letter case."""
