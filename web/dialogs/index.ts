// The dialog frame and the questions built on it.
export * from './ModalPanel';
export * from './confirmations';
export * from './deletion';
export * from './UploadConsentDialog';
export * from './RecoveryDialog';
export * from './recoveryTime';
