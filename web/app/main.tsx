import { bootstrap } from '../platform/bootstrap';
import { PlaceholderApp } from './PlaceholderApp';

void bootstrap((host, chrome) => <PlaceholderApp host={host} chrome={chrome} />);
