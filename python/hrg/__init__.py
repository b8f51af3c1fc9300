"""hrg: group hospital activity into Healthcare Resource Groups from Python.

    import hrg
    grouper = hrg.Grouper()            # the sample tables of the build
    response = grouper.group({"Group": "EM", "Spell": {...}})

`hrg.pandas.group_frame` groups a DataFrame of episodes as `hrg group
--format csv` does a CSV file; `hrg.dask.group_dataframe` does the same for
the partitions of a Dask DataFrame. Both need their optional packages
(pandas, dask) only when imported.
"""

from .errors import (HrgError, HrgWarning, LibraryNotFoundError, MissingExportError,
                     ProcessorInUseError, ReferenceDataError)
from .grouper import Grouper, Version

__all__ = ["Grouper", "Version", "HrgError", "HrgWarning", "LibraryNotFoundError",
           "MissingExportError", "ProcessorInUseError", "ReferenceDataError"]
