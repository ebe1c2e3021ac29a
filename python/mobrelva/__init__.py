"""mobrelva: design and evaluation of CUSUM control schemes for normal data.

The design engine's run lengths (arl, quantiles, cdf, steady_state_arl) and
designs (design, h_for_k, h_for_k_sides, k_for_h), and the module's own routine XCUSUMHK
(xcusumhk) through the stand-in host.  The functions take the names of the
options of the commands of mobrelva-host.
"""

from mobrelva._mobrelva import __version__, arl, cdf, delay_profile, design, h_for_k, h_for_k_sides, k_for_h, quantiles, steady_state_arl, xcusumhk
from mobrelva._results import Design, Scheme, XcusumhkResult

__all__ = ["arl", "cdf", "delay_profile", "design", "h_for_k", "h_for_k_sides", "k_for_h", "quantiles", "steady_state_arl", "xcusumhk",
           "Design", "Scheme", "XcusumhkResult"]
