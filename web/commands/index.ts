// The one registry of commands and the keyboard vocabulary every surface reads.
export * from './keys';
export * from './keyHelp';
export * from './registry';
export * from './editorCommands';
export * from './rowCommands';
export * from './homeCommands';
export * from './menuCommands';
export * from './useKeyboardCommands';
export * from './fullScreen';
