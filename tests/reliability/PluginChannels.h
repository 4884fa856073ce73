// The four channels the plug-in listens on, as this executable sees them.
#ifndef PEMLO_RELIABILITY_PLUGIN_CHANNELS_H
#define PEMLO_RELIABILITY_PLUGIN_CHANNELS_H

// Active entries on the position, diameter, length and axis-query channels,
// added up. The executable's own notifier<T>::instance() is the channel the
// loaded plug-in uses: both resolve to one unique object.
int activeSubscribersOnPluginChannels();

// Runs the erase pass on the four channels.
void cullPluginChannels();

#endif
