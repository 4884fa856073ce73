"""Growing the demo plant with the plug-in loaded as the host loads it."""
