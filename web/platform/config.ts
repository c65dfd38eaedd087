// The cloud service's origins compiled into the page. They live in settings.json so that
// the bundler's content-security policy and the page read the same values.
import settings from './settings.json';

export const API_ORIGIN: string = settings.apiOrigin;
export const SIGN_IN_ORIGIN: string = settings.signInOrigin;
export const APP_ORIGIN: string = settings.appOrigin;
export const MARKETING_ORIGIN: string = settings.marketingOrigin;
/** The maker's support mailbox: the feedback mail link's only recipient (the shell's URL opener allows no other). */
export const SUPPORT_ADDRESS: string = settings.supportAddress;

/** The protected resource the sign-in client discovers its authorization server from. */
export const SIGN_IN_RESOURCE = `${SIGN_IN_ORIGIN}/mcp`;

export const PRODUCT_LABEL = 'Vendrix Schedule';
export const CAPTCHA_RETURN_URL = 'vendrix-schedule://captcha';
export const CAPTCHA_BRIDGE_URL = `${MARKETING_ORIGIN}/captcha-bridge?return=${encodeURIComponent(CAPTCHA_RETURN_URL)}`;
export const INSTALL_ID_KEY = 'installId';
export const OAUTH_SCOPE = 'schedule';

export const OPEN_FILE_EVENT = 'schedule:open-file';
export const PROJECT_LINK_EVENT = 'schedule:project-link';
export const CLOSE_REQUESTED_EVENT = 'schedule:close-requested';
export const RAW_WRITE_PATH_HEADER = 'x-schedule-path';
